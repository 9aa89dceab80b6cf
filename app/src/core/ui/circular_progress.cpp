#include "core/ui/circular_progress.h"

#include "core/theme/theme_applier.h"

#include <QPainter>
#include <QtMath>

namespace qmc {

namespace {
constexpr int frameMs = 16;
constexpr int turnMs = 1400;
} // namespace

CircularProgress::CircularProgress(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(tr("Loading"));
    m_timer.setInterval(frameMs);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_clock.start();
    setFixedSize(sizeHint());
}

void CircularProgress::setValue(qreal value)
{
    m_value = qBound<qreal>(0, value, 1);
    updateTimer();
    update();
}

void CircularProgress::setIndeterminate()
{
    m_value = -1;
    updateTimer();
    update();
}

void CircularProgress::setDiameter(int diameter)
{
    m_diameter = diameter;
    setFixedSize(sizeHint());
    updateGeometry();
}

void CircularProgress::setStrokeWidth(qreal width)
{
    m_strokeWidth = width;
    update();
}

void CircularProgress::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

QSize CircularProgress::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void CircularProgress::paintIndicator(
    QPainter &painter, const QRectF &rect, qreal value, qreal phase, const QColor &colour, qreal strokeWidth)
{
    const QRectF arcRect = rect.adjusted(strokeWidth / 2, strokeWidth / 2, -strokeWidth / 2, -strokeWidth / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (value >= 0) {
        QColor track = colour;
        track.setAlphaF(0.2f);
        painter.setPen(QPen(track, strokeWidth));
        painter.drawEllipse(arcRect);
        painter.setPen(QPen(colour, strokeWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawArc(arcRect, 90 * 16, -qRound(value * 360 * 16));
    } else {
        // The arc grows and shrinks twice per turn while the whole indicator rotates.
        const qreal sweep = 30 + 240 * (0.5 - 0.5 * qCos(phase * 4 * M_PI));
        const qreal start = 90 - phase * 720;
        painter.setPen(QPen(colour, strokeWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(arcRect, qRound(start * 16), -qRound(sweep * 16));
    }
    painter.restore();
}

void CircularProgress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor colour = m_colour.isValid() ? m_colour : ThemeApplier::instance().current().primary;
    const qreal phase = qreal(m_clock.elapsed() % (2 * turnMs)) / (2 * turnMs);
    const int side = qMin(width(), height());
    const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    paintIndicator(p, square, m_value, phase, colour, m_strokeWidth);
}

void CircularProgress::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void CircularProgress::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

void CircularProgress::updateTimer()
{
    if (isVisible() && isIndeterminate())
        m_timer.start();
    else
        m_timer.stop();
}

} // namespace qmc
