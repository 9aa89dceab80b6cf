#pragma once

#include <QFrame>

namespace qmc {

// A raised surface with rounded corners (radius 16), a soft shadow and 16 units of space below
// it. A clickable card takes keyboard focus and emits clicked() on a click, Enter or Space.
class Card : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Card)

public:
    explicit Card(QWidget *parent = nullptr);

    void setPadding(int padding);
    void setBottomMargin(int margin);
    void setClickable(bool clickable);
    bool isClickable() const { return m_clickable; }
    // A fill of its own instead of the theme's card colour (coloured statistic tiles).
    void setFillColour(const QColor &colour);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateMargins();
    QRectF surfaceRect() const;

    int m_padding = 16;
    int m_bottomMargin = 16;
    bool m_clickable = false;
    bool m_pressed = false;
    QColor m_fill;
};

} // namespace qmc
