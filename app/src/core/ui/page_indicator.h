#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace qmc {

// A row of page markers: the current page a bar (24 by 8) in the primary colour, the others
// dots (8 by 8) in light grey; the change is animated over 300 ms.
class PageIndicator : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageIndicator)

public:
    explicit PageIndicator(QWidget *parent = nullptr);

    void setCount(int count);
    int count() const { return m_count; }
    void setCurrentIndex(int index);
    int currentIndex() const { return m_current; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count = 0;
    int m_current = 0;
    int m_previous = 0;
    QVariantAnimation m_change;
};

} // namespace qmc
