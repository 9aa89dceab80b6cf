/*
 * Paints a rounded, shadowed surface inset from the widget's rect, and keeps the contents margins
 * equal to that inset plus padding so child layouts sit inside the surface. Padding, bottom margin
 * and fill colour feed updateMargins, surfaceRect and paintEvent, while the theme supplies radius
 * and colours and triggers a repaint on change. When clickable, a left press changes the fill, and
 * a release inside the card, Return, Enter or Space emits clicked().
 */
#include "core/ui/card.h"

#include "core/theme/theme_applier.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace qmc {

namespace {
// Room around the surface for the shadow of elevation 2.
constexpr int shadowSide = 2;
constexpr int shadowTop = 1;
constexpr int shadowBottom = 3;
} // namespace

Card::Card(QWidget *parent) : QFrame(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    updateMargins();
    connect(&ThemeApplier::instance(), &ThemeApplier::themeChanged, this, qOverload<>(&QWidget::update));
}

void Card::setPadding(int padding)
{
    m_padding = padding;
    updateMargins();
}

void Card::setBottomMargin(int margin)
{
    m_bottomMargin = margin;
    updateMargins();
}

void Card::setClickable(bool clickable)
{
    m_clickable = clickable;
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void Card::setFillColour(const QColor &colour)
{
    m_fill = colour;
    update();
}

void Card::updateMargins()
{
    // With the defaults (padding 16, bottom margin 16) this gives left 18, top 17, right 18 and
    // bottom 35.
    setContentsMargins(shadowSide + m_padding, shadowTop + m_padding, shadowSide + m_padding,
        shadowBottom + m_bottomMargin + m_padding);
}

QRectF Card::surfaceRect() const
{
    return QRectF(rect()).adjusted(shadowSide, shadowTop, -shadowSide, -(shadowBottom + m_bottomMargin));
}

void Card::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = ThemeApplier::instance().current();
    const qreal radius = theme.radius;
    const QRectF surface = surfaceRect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A few widening translucent layers approximate the blurred shadow of a raised surface.
    const int alphas[] = {theme.dark ? 60 : 22, theme.dark ? 40 : 14, theme.dark ? 25 : 8};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(0, 0, 0, alphas[i]));
        // Layer 0 is the surface moved down 1. Layers 1 and 2 grow by 0.8 and 1.6 on each side,
        // reach a further 0.6 and 1.2 lower, and each is fainter.
        const qreal grow = i * 0.8;
        p.drawRoundedRect(surface.adjusted(-grow, -grow + 1, grow, grow + 1 + i * 0.6), radius + grow, radius + grow);
    }
    QColor fill = m_fill.isValid() ? m_fill : theme.cardBackground;
    if (m_pressed)
        fill = fill.darker(theme.dark ? 80 : 106);
    p.setBrush(fill);
    p.drawRoundedRect(surface, radius, radius);
    if (m_clickable && hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme.dark ? QColor(Qt::white) : theme.primary, 2));
        // The ring is inset by 1 so the 2-wide pen stays inside the surface's edge.
        p.drawRoundedRect(surface.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
}

void Card::mousePressEvent(QMouseEvent *event)
{
    if (m_clickable && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
        return;
    }
    QFrame::mousePressEvent(event);
}

void Card::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_clickable && m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        update();
        // Releasing outside the card gives no click but still clears the pressed look.
        if (rect().contains(event->position().toPoint()))
            Q_EMIT clicked();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void Card::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (m_clickable && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        Q_EMIT clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

void Card::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    // Repaints to draw the focus ring.
    update();
}

void Card::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    // Repaints to remove the focus ring.
    update();
}

} // namespace qmc
