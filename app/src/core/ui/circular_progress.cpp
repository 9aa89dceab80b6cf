/*
 * Draws a circular progress arc through a static painter that other widgets can call too.
 * paintEvent centres a square in the widget and passes it the value, phase and colour kept by
 * ProgressIndicator.
 */
#include "core/ui/circular_progress.h"

#include <QPainter>
#include <QtMath>

namespace qmc {

namespace {
constexpr int cycleMs = 2800; // two turns
} // namespace

CircularProgress::CircularProgress(QWidget *parent) : ProgressIndicator(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(m_diameter, m_diameter);
}

void CircularProgress::setDiameter(int diameter)
{
    m_diameter = diameter;
    setFixedSize(diameter, diameter);
}

void CircularProgress::setStrokeWidth(qreal width)
{
    m_strokeWidth = width;
    update();
}

QSize CircularProgress::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void CircularProgress::paintIndicator(
    QPainter &painter, const QRectF &rect, qreal value, qreal phase, const QColor &colour, qreal strokeWidth)
{
    // The rect is inset by half the stroke so the pen stays inside it.
    const QRectF arcRect = rect.adjusted(strokeWidth / 2, strokeWidth / 2, -strokeWidth / 2, -strokeWidth / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (value >= 0) {
        QColor track = colour;
        track.setAlphaF(0.2f);
        painter.setPen(QPen(track, strokeWidth));
        painter.drawEllipse(arcRect);
        painter.setPen(QPen(colour, strokeWidth, Qt::SolidLine, Qt::FlatCap));
        // Qt angles are in sixteenths of a degree. The arc starts at 12 o'clock and a negative
        // span runs clockwise, so value 0.25 fills a quarter.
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
    const int side = qMin(width(), height());
    const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    paintIndicator(p, square, value(), phase(cycleMs), colour(), m_strokeWidth);
}

} // namespace qmc
