#pragma once

#include "core/ui/progress_indicator.h"

class QPainter;

namespace qmc {

// A round progress indicator: an arc filling the circle for a value, a turning arc when
// indeterminate.
class CircularProgress : public ProgressIndicator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CircularProgress)

public:
    explicit CircularProgress(QWidget *parent = nullptr);

    void setDiameter(int diameter);
    void setStrokeWidth(qreal width);
    QSize sizeHint() const override;

    // Draws one frame into rect; phase in [0, 1) picks the frame of the indeterminate arc
    // (a value below 0). Buttons and images draw their spinners with it too.
    static void paintIndicator(
        QPainter &painter, const QRectF &rect, qreal value, qreal phase, const QColor &colour, qreal strokeWidth);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_diameter = 36;
    qreal m_strokeWidth = 4;
};

} // namespace qmc
