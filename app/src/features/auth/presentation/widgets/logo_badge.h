#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace qmc {

// The institute's logo in a tinted circle, as the sign-in pages show it.
class LogoBadge : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogoBadge)

public:
    // `circle` is the circle's diameter, `logo` the logo's edge inside it.
    LogoBadge(const QColor &tint, int circle, int logo, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
    int m_circle = 100;
    int m_logo = 60;
    QPixmap m_picture;
};

} // namespace qmc
