#pragma once

#include <QWidget>

class QPropertyAnimation;

namespace qmc {

// A side panel that slides in from the left over a host widget, with a dimmed backdrop. A click
// on the backdrop or Escape closes it.
class Drawer : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Drawer)
    Q_PROPERTY(qreal openness READ openness WRITE setOpenness)

public:
    static constexpr int panelWidth = 304;
    static constexpr int slideMs = 250;

    // Lays itself over host (usually a page) and follows its size.
    explicit Drawer(QWidget *host);

    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    void open();
    void close();
    bool isOpen() const { return m_open; }

    qreal openness() const { return m_openness; }
    void setOpenness(qreal openness);

Q_SIGNALS:
    void opened();
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placePanel();

    QWidget *m_panel = nullptr;
    QWidget *m_content = nullptr;
    QPropertyAnimation *m_slide = nullptr;
    qreal m_openness = 0;
    bool m_open = false;
};

} // namespace qmc
