#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace qmc {

// A round progress indicator: determinate for a value in [0, 1], indeterminate (a turning arc)
// when no value is set. It animates only while shown.
class CircularProgress : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CircularProgress)

public:
    explicit CircularProgress(QWidget *parent = nullptr);

    void setValue(qreal value); // clamps into [0, 1]
    void setIndeterminate();
    bool isIndeterminate() const { return m_value < 0; }
    qreal value() const { return m_value; }

    void setDiameter(int diameter);
    void setStrokeWidth(qreal width);
    void setColour(const QColor &colour); // default: the theme's primary colour
    QSize sizeHint() const override;

    // Draws one frame into rect; phase in [0, 1) picks the frame of the indeterminate arc.
    static void paintIndicator(
        QPainter &painter, const QRectF &rect, qreal value, qreal phase, const QColor &colour, qreal strokeWidth);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTimer();

    qreal m_value = -1;
    int m_diameter = 36;
    qreal m_strokeWidth = 4;
    QColor m_colour;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace qmc
