#pragma once

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

namespace qmc {

class CircularProgress;

// The page shown while the app starts: the logo, 200 by 200, and below it a small turning
// progress circle, on the page background. Once, over 1500 ms, the logo grows from half to full
// size on an elastic curve and fades in during the first half.
class SplashScreen : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplashScreen)

public:
    static constexpr int animationMs = 1500;
    static constexpr int logoSize = 200;

    explicit SplashScreen(QWidget *parent = nullptr);
    ~SplashScreen() override;

    // Animation progress in [0, 1] and what it means for the logo.
    qreal progress() const;
    static qreal logoScaleAt(qreal progress);
    static qreal logoOpacityAt(qreal progress);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_logo;
    QWidget *m_logoArea = nullptr;
    CircularProgress *m_progress = nullptr;
    QVariantAnimation *m_animation = nullptr;
};

} // namespace qmc
