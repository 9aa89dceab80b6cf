#pragma once

#include <QList>
#include <QTimer>
#include <QWidget>

class QVariantAnimation;

namespace qmc {

// Pages side by side, one filling the width at a time. It can advance by itself (wrapping from
// the last page to the first), follows mouse drags (swipes) and the arrow keys, and animates
// each move.
class Carousel : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Carousel)

public:
    explicit Carousel(QWidget *parent = nullptr);

    void addPage(QWidget *page);
    void clear();
    int count() const { return int(m_pages.size()); }
    int currentIndex() const { return m_current; }
    QWidget *page(int index) const { return m_pages.value(index); }

    // Moves to index (wrapping), animated unless animate is false.
    void setCurrentIndex(int index, bool animate = true);
    void next();
    void previous();

    // Advances every intervalMs while there are two or more pages; 0 stops it.
    void setAutoAdvance(int intervalMs);
    void setTransitionDuration(int ms);

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void layoutPages();
    void restartTimer();

    QList<QWidget *> m_pages;
    int m_current = 0;
    qreal m_position = 0; // in pages; fractional while moving
    int m_moveTarget = 0;
    int m_intervalMs = 0;
    QTimer m_advance;
    QVariantAnimation *m_move = nullptr;
    bool m_dragging = false;
    qreal m_dragStartX = 0;
    qreal m_dragStartPosition = 0;
};

} // namespace qmc
