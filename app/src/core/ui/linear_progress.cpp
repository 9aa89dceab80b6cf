/*
 * Draws progress as a bar clipped to a pill shape over a track of the fill colour at 20 % alpha.
 * On top it draws either a fill proportional to value or, when indeterminate, a segment moved by
 * the base class phase over a 1600 ms cycle.
 */
#include "core/ui/linear_progress.h"

#include <QPainter>
#include <QPainterPath>

namespace qmc {

namespace {
constexpr int cycleMs = 1600;
} // namespace

LinearProgress::LinearProgress(QWidget *parent) : ProgressIndicator(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(m_thickness);
}

void LinearProgress::setThickness(int thickness)
{
    m_thickness = thickness;
    // The fixed height follows the thickness, and the rounded ends (radius half the height) follow
    // with it.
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
    const QColor fill = colour();
    const QRectF bar = rect();
    const qreal radius = bar.height() / 2;
    QPainterPath clip;
    clip.addRoundedRect(bar, radius, radius);
    p.setClipPath(clip);
    QColor track = fill;
    track.setAlphaF(0.2f);
    p.fillRect(bar, track);
    if (!isIndeterminate()) {
        p.fillRect(QRectF(bar.left(), bar.top(), bar.width() * value(), bar.height()), fill);
        return;
    }
    // A segment of 40 % of the width sweeps from beyond the left edge to beyond the right edge.
    const qreal segment = bar.width() * 0.4;
    // Example: width 200 gives an 80-wide segment. Phase 0 puts it at -80, just off the left edge,
    // and phase 0.5 at 60. Phase near 1 puts it near 200, just off the right edge.
    const qreal left = -segment + phase(cycleMs) * (bar.width() + segment);
    p.fillRect(QRectF(left, bar.top(), segment, bar.height()), fill);
}

} // namespace qmc
