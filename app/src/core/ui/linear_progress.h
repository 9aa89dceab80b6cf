#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace qmc {

// A thin progress bar: determinate for a value in [0, 1], a sliding segment when indeterminate.
class LinearProgress : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinearProgress)

public:
    explicit LinearProgress(QWidget *parent = nullptr);

    void setValue(qreal value); // clamps into [0, 1]
    void setIndeterminate();
    bool isIndeterminate() const { return m_value < 0; }
    qreal value() const { return m_value; }

    void setColour(const QColor &colour); // default: the theme's primary colour
    void setThickness(int thickness);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTimer();

    qreal m_value = -1;
    int m_thickness = 4;
    QColor m_colour;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace qmc
