#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace qmc {

// What the round and the linear progress indicators share: a value in [0, 1] or none
// (indeterminate), a colour (the theme's primary unless set) and a frame clock that runs only
// while an indeterminate indicator is shown.
class ProgressIndicator : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressIndicator)

public:
    void setValue(qreal value); // clamps into [0, 1]
    void setIndeterminate();
    bool isIndeterminate() const { return m_value < 0; }
    qreal value() const { return m_value; }
    void setColour(const QColor &colour);

protected:
    explicit ProgressIndicator(QWidget *parent = nullptr);

    QColor colour() const;
    // Where the indeterminate animation stands, in [0, 1) over cycleMs.
    qreal phase(int cycleMs) const;

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTimer();

    qreal m_value = -1;
    QColor m_colour;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace qmc
