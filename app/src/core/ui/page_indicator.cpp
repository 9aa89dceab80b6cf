/*
 * Draws a row of page markers whose width and colour follow one 0-to-1 animation. On a page change
 * the new marker grows from a dot to a bar while the old one shrinks back. sizeHint reserves room
 * for one bar plus the dots and gaps.
 */
#include "core/ui/page_indicator.h"

#include "core/theme/theme_applier.h"

#include <QPainter>

namespace qmc {

namespace {
constexpr int dot = 8;
constexpr int bar = 24;
constexpr int gap = 8;
} // namespace

PageIndicator::PageIndicator(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_change.setDuration(300);
    m_change.setEasingCurve(QEasingCurve::InOutQuad);
    m_change.setStartValue(0.0);
    m_change.setEndValue(1.0);
    connect(&m_change, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void PageIndicator::setCount(int count)
{
    m_count = count;
    // Clamps the current page into the new count, e.g. count 3 with current 5 gives 2. Setting
    // previous to current drops any change in progress, so no marker is drawn shrinking.
    m_current = qBound(0, m_current, qMax(0, count - 1));
    m_previous = m_current;
    updateGeometry();
    update();
}

void PageIndicator::setCurrentIndex(int index)
{
    // The same index or an index out of range is ignored.
    if (index == m_current || index < 0 || index >= m_count)
        return;
    m_previous = m_current;
    m_current = index;
    // Stopping first restarts from 0, so a quick second change begins a fresh transition from the
    // page that was current.
    m_change.stop();
    m_change.start();
}

QSize PageIndicator::sizeHint() const
{
    // Example: 5 pages give 24 + 4 × 16 = 88 wide. The height leaves 4 above and below the 8-high
    // markers.
    return {m_count > 0 ? bar + (m_count - 1) * (dot + gap) : 0, dot + 8};
}

void PageIndicator::paintEvent(QPaintEvent *)
{
    if (m_count == 0)
        return;
    const ThemeData &theme = ThemeApplier::instance().current();
    // When the animation is not running, whether finished or never started, t is 1, so the current
    // marker is a full bar.
    const qreal t = m_change.state() == QAbstractAnimation::Running ? m_change.currentValue().toReal() : 1.0;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor grey(0xD1, 0xD5, 0xDB);
    // The row is centred using the width that sizeHint reserves.
    qreal x = (width() - sizeHint().width()) / 2.0;
    const qreal y = (height() - dot) / 2.0;
    for (int i = 0; i < m_count; ++i) {
        // The growing and the shrinking marker share the 16 extra units between them.
        qreal grow = 0;
        if (i == m_current)
            grow = t;
        else if (i == m_previous && m_previous != m_current)
            grow = 1 - t;
        // Example: at t = 0.25 the new marker is 8 + 16 × 0.25 = 12 wide and the old one 20.
        // Together they make 32, as a bar and a dot would, so the row keeps its total width.
        const qreal w = dot + (bar - dot) * grow;
        // The colour is a straight per-channel blend from grey to the theme primary by the same
        // grow factor.
        const QColor colour = QColor::fromRgbF(grey.redF() + (theme.primary.redF() - grey.redF()) * grow,
            grey.greenF() + (theme.primary.greenF() - grey.greenF()) * grow,
            grey.blueF() + (theme.primary.blueF() - grey.blueF()) * grow);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(x, y, w, dot), dot / 2.0, dot / 2.0);
        x += w + gap;
    }
}

} // namespace qmc
