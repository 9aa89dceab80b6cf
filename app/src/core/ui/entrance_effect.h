#pragma once

#include <QGraphicsEffect>
#include <QPointF>

namespace qmc {

// Draws a widget part-way into its entrance: faded, shifted and scaled by progress (0 hidden at
// the start position, 1 in place). As a graphics effect it works inside layouts, which keep
// the widget's real geometry while only its picture moves.
class EntranceEffect : public QGraphicsEffect
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntranceEffect)
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)

public:
    explicit EntranceEffect(QObject *parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);

    void setFade(bool fade) { m_fade = fade; }
    void setStartOffset(QPointF offset) { m_offset = offset; }
    void setStartScale(qreal scale) { m_scale = scale; }

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_progress = 0;
    bool m_fade = true;
    QPointF m_offset;
    qreal m_scale = 1;
};

} // namespace qmc
