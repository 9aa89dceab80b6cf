#pragma once

#include <QWidget>

namespace qmc {

// The offline banner: a full-width red bar with a wifi-off icon and "No Internet Error". It
// slides down from above its place while fading in, over 300 ms, each time it is shown.
class NoInternetWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoInternetWidget)

public:
    static constexpr int entranceMs = 300;

    explicit NoInternetWidget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

} // namespace qmc
