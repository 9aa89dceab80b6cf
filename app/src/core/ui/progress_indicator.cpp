/*
 * Base for progress indicators. It holds a value in [0, 1], or -1 for indeterminate, plus a 16 ms
 * repaint timer and a clock started at construction. The timer runs only while the widget is
 * visible and indeterminate. setValue, setIndeterminate, show and hide each re-check that.
 */
#include "core/ui/progress_indicator.h"

#include "core/theme/theme_applier.h"

namespace qmc {

ProgressIndicator::ProgressIndicator(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(tr("Loading"));
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_clock.start();
}

void ProgressIndicator::setValue(qreal value)
{
    m_value = qBound<qreal>(0, value, 1);
    updateTimer();
    update();
}

void ProgressIndicator::setIndeterminate()
{
    m_value = -1;
    updateTimer();
    update();
}

void ProgressIndicator::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

QColor ProgressIndicator::colour() const
{
    return m_colour.isValid() ? m_colour : ThemeApplier::instance().current().primary;
}

qreal ProgressIndicator::phase(int cycleMs) const
{
    // Example: 2000 ms elapsed on a 1600 ms cycle gives 400 / 1600 = 0.25. Reading the clock keeps
    // the phase independent of how often frames are drawn.
    return qreal(m_clock.elapsed() % cycleMs) / cycleMs;
}

void ProgressIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void ProgressIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

void ProgressIndicator::updateTimer()
{
    // A determinate indicator needs no frame timer, as it repaints when its value is set.
    if (isVisible() && isIndeterminate())
        m_timer.start();
    else
        m_timer.stop();
}

} // namespace qmc
