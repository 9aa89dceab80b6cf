/*
 * Paints its source widget part-way through an entrance. At progress 1 it draws the source
 * untouched. Otherwise it takes the source as a padded pixmap and draws it with opacity, offset
 * and scale interpolated by progress.
 */
#include "core/ui/entrance_effect.h"

#include <QPainter>

namespace qmc {

EntranceEffect::EntranceEffect(QObject *parent) : QGraphicsEffect(parent)
{ }

void EntranceEffect::setProgress(qreal progress)
{
    m_progress = progress;
    // update() requests a repaint through the effect, so each animation step is redrawn.
    update();
}

void EntranceEffect::draw(QPainter *painter)
{
    // Fully in place: skip the pixmap and the transform work.
    if (m_progress >= 1) {
        drawSource(painter);
        return;
    }
    QPoint origin;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (picture.isNull())
        return;
    // Opacity follows the clamped progress; movement may overshoot (ease-out-back) and so is not clamped.
    const qreal t = m_progress;
    painter->save();
    if (m_fade)
        painter->setOpacity(qBound<qreal>(0, t, 1));
    const QSizeF logical = QSizeF(picture.size()) / picture.devicePixelRatio();
    const QPointF centre = QPointF(origin) + QPointF(logical.width() / 2, logical.height() / 2);
    // The offset shrinks to zero as t reaches 1; e.g. offset (0, 40) at t = 0.25 shifts the
    // picture 30 down.
    painter->translate(m_offset * (1 - t));
    // Scale runs linearly from the start scale to 1; e.g. start 0.8 at t = 0.5 gives 0.9.
    // Translating to the centre and back makes it scale around the picture's middle rather than
    // its corner.
    const qreal scale = m_scale + (1 - m_scale) * t;
    painter->translate(centre);
    painter->scale(scale, scale);
    painter->translate(-centre);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(origin, picture);
    painter->restore();
}

} // namespace qmc
