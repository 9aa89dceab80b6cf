#pragma once

#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QToolButton;

namespace qmc {

// A row of destinations (icon over label) at the foot of a dashboard. One is current; the
// arrow keys move between them and Space or Enter picks the focused one.
class BottomNavigationBar : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BottomNavigationBar)

public:
    explicit BottomNavigationBar(QWidget *parent = nullptr);

    int addItem(const QString &iconName, const QString &label);
    int count() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    QToolButton *button(int index) const;

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshIcons();

    QButtonGroup *m_group = nullptr;
    QHBoxLayout *m_row = nullptr;
    QList<QString> m_iconNames;
};

} // namespace qmc
