#include "features/auth/presentation/widgets/rounded_sheet.h"

#include <QPainter>
#include <QPainterPath>

namespace qmc {

RoundedSheet::RoundedSheet(int radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{ }

void RoundedSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Rounded at the top only: the lower corners are pushed below the visible area.
    path.addRoundedRect(QRectF(0, 0, width(), height() + m_radius), m_radius, m_radius);
    painter.fillPath(path, Qt::white);
}

} // namespace qmc
