#include "core/ui/linear_progress.h"

#include "core/theme/theme_applier.h"

#include <QPainter>
#include <QPainterPath>

namespace qmc {

namespace {
constexpr int cycleMs = 1600;
} // namespace

LinearProgress::LinearProgress(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(tr("Loading"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(m_thickness);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_clock.start();
}

void LinearProgress::setValue(qreal value)
{
    m_value = qBound<qreal>(0, value, 1);
    updateTimer();
    update();
}

void LinearProgress::setIndeterminate()
{
    m_value = -1;
    updateTimer();
    update();
}

void LinearProgress::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void LinearProgress::setThickness(int thickness)
{
    m_thickness = thickness;
    setFixedHeight(thickness);
}

QSize LinearProgress::sizeHint() const
{
    return {160, m_thickness};
}

void LinearProgress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = m_colour.isValid() ? m_colour : ThemeApplier::instance().current().primary;
    const QRectF bar = rect();
    const qreal radius = bar.height() / 2;
    QPainterPath clip;
    clip.addRoundedRect(bar, radius, radius);
    p.setClipPath(clip);
    QColor track = colour;
    track.setAlphaF(0.2f);
    p.fillRect(bar, track);
    if (m_value >= 0) {
        p.fillRect(QRectF(bar.left(), bar.top(), bar.width() * m_value, bar.height()), colour);
        return;
    }
    // A segment of 40 % of the width sweeps from beyond the left edge to beyond the right edge.
    const qreal phase = qreal(m_clock.elapsed() % cycleMs) / cycleMs;
    const qreal segment = bar.width() * 0.4;
    const qreal left = -segment + phase * (bar.width() + segment);
    p.fillRect(QRectF(left, bar.top(), segment, bar.height()), colour);
}

void LinearProgress::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void LinearProgress::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

void LinearProgress::updateTimer()
{
    if (isVisible() && isIndeterminate())
        m_timer.start();
    else
        m_timer.stop();
}

} // namespace qmc
