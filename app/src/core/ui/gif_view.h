#pragma once

#include <QWidget>

class QMovie;

namespace qmc {

// An animated picture (GIF) shown at a fixed width or height with its aspect kept. It can be
// multiplied with the page colour, which makes a white picture background vanish in either
// theme, and clipped to rounded corners. It plays only while shown.
class GifView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GifView)

public:
    explicit GifView(const QString &fileName, QWidget *parent = nullptr);

    void setDisplayWidth(int width);
    void setDisplayHeight(int height);
    void setBlendWithBackground(bool blend);
    void setCornerRadius(int radius);

    bool isValid() const;
    QMovie *movie() const { return m_movie; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QSize frameSize() const;

    QMovie *m_movie = nullptr;
    int m_width = 0;
    int m_height = 0;
    bool m_blend = false;
    int m_radius = 0;
};

} // namespace qmc
