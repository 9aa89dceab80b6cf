/*
 * Paints one icon glyph centred in a fixed square using the icon font. The colour is the widget's
 * own if one is set, otherwise it is read from the theme on each paint. A theme change triggers a
 * repaint.
 */
#include "core/ui/icon_view.h"

#include "core/theme/theme_applier.h"
#include "core/ui/icons.h"

#include <QPainter>

namespace qmc {

IconView::IconView(const QString &name, int pixelSize, QWidget *parent)
    : QWidget(parent), m_name(name), m_pixelSize(pixelSize)
{
    setFixedSize(pixelSize, pixelSize);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&ThemeApplier::instance(), &ThemeApplier::themeChanged, this, qOverload<>(&QWidget::update));
}

void IconView::setName(const QString &name)
{
    m_name = name;
    update();
}

void IconView::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

QSize IconView::sizeHint() const
{
    return {m_pixelSize, m_pixelSize};
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(Icons::font(m_pixelSize));
    // The colour is chosen at paint time rather than stored, so the repaint on themeChanged picks
    // up the new icon colour.
    QColor colour = m_colour.isValid() ? m_colour : ThemeApplier::instance().current().icon;
    if (!isEnabled())
        colour.setAlphaF(0.38f);
    p.setPen(colour);
    p.drawText(rect(), Qt::AlignCenter, Icons::glyph(m_name));
}

} // namespace qmc
