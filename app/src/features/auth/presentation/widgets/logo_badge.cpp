/*
 * Paints a fixed-size badge: a filled circle in the tint with a bundled picture centred inside it.
 * When the picture fails to load, only the circle is drawn.
 */
#include "features/auth/presentation/widgets/logo_badge.h"

#include <QPainter>

namespace qmc {

LogoBadge::LogoBadge(const QColor &tint, int circle, int logo, QWidget *parent)
    : QWidget(parent), m_tint(tint), m_circle(circle), m_logo(logo),
      m_picture(QStringLiteral(":/assets/images/IMG.png"))
{
    // The fixed size keeps layouts from stretching the widget, so drawing the ellipse into rect()
    // gives a circle of diameter `circle`.
    setFixedSize(circle, circle);
    setAccessibleName(QStringLiteral("Quillmoor logo"));
}

QSize LogoBadge::sizeHint() const
{
    return {m_circle, m_circle};
}

void LogoBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_tint);
    painter.drawEllipse(rect());
    if (m_picture.isNull())
        return;
    // A logo square centred in the circle: with circle 100 and logo 60 it is (20, 20, 60, 60).
    const QRect target((width() - m_logo) / 2, (height() - m_logo) / 2, m_logo, m_logo);
    // The pixmap is scaled to device pixels, so at ratio 2 it becomes 120×120 and stays sharp in
    // the 60×60 logical target.
    painter.drawPixmap(
        target, m_picture.scaled(target.size() * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace qmc
