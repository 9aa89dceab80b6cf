/*
 * Lays out a row of checkable tool buttons in an exclusive QButtonGroup, where each button's group
 * id equals its position and its icon name sits at the same position in m_iconNames. Checking a
 * button by a click, by setCurrentIndex or by Enter through the event filter reaches the idToggled
 * handler, which recolours every item and emits currentChanged. refreshIcons reads the current
 * theme, so it also runs on each theme change, and paintEvent paints the bar's background and top
 * hairline.
 */
#include "core/ui/bottom_navigation_bar.h"

#include "core/theme/theme_applier.h"
#include "core/ui/icons.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

namespace qmc {

BottomNavigationBar::BottomNavigationBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bottomNavigationBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(8, 6, 8, 6);
    m_row->setSpacing(4);
    // idToggled fires for the button losing the check as well as for the one gaining it, so acting
    // only on checked gives one refresh and one currentChanged per switch.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) {
            refreshIcons();
            Q_EMIT currentChanged(id);
        }
    });
    connect(&ThemeApplier::instance(), &ThemeApplier::themeChanged, this, &BottomNavigationBar::refreshIcons);
}

int BottomNavigationBar::addItem(const QString &iconName, const QString &label)
{
    auto *button = new QToolButton(this);
    // This is taken before the append so the new item's id, object name and icon-name slot share
    // one index: the third item added gets 2.
    const int index = int(m_iconNames.size());
    button->setObjectName(QStringLiteral("navItem%1").arg(index));
    button->setText(label);
    button->setAccessibleName(label);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(24, 24));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 4px; "
                                         "font-size: 12px; }"));
    // The bar filters key presses on each item so the arrow keys move focus and Enter selects.
    button->installEventFilter(this);
    m_iconNames.append(iconName);
    m_group->addButton(button, index);
    m_row->addWidget(button);
    // The first item becomes current through idToggled, so currentChanged(0) is emitted here.
    if (index == 0)
        button->setChecked(true);
    refreshIcons();
    return index;
}

int BottomNavigationBar::count() const
{
    return int(m_iconNames.size());
}

int BottomNavigationBar::currentIndex() const
{
    return m_group->checkedId();
}

void BottomNavigationBar::setCurrentIndex(int index)
{
    if (QAbstractButton *target = m_group->button(index))
        target->setChecked(true);
}

QToolButton *BottomNavigationBar::button(int index) const
{
    return qobject_cast<QToolButton *>(m_group->button(index));
}

void BottomNavigationBar::refreshIcons()
{
    const ThemeData &theme = ThemeApplier::instance().current();
    // Dark themes use a fixed light blue for the selected item instead of the primary colour.
    const QColor selected = theme.dark ? QColor(0x93, 0xC5, 0xFD) : theme.primary;
    for (int i = 0; i < count(); ++i) {
        QToolButton *item = button(i);
        const QColor colour = item->isChecked() ? selected : theme.mutedText;
        item->setIcon(Icons::icon(m_iconNames[i], colour, 24));
        QPalette palette = item->palette();
        palette.setColor(QPalette::ButtonText, colour);
        item->setPalette(palette);
        QFont font = item->font();
        font.setBold(item->isChecked());
        item->setFont(font);
    }
}

void BottomNavigationBar::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = ThemeApplier::instance().current();
    QPainter p(this);
    p.fillRect(rect(), theme.surface);
    p.fillRect(QRect(0, 0, width(), 1), theme.dark ? QColor(255, 255, 255, 24) : QColor(0, 0, 0, 20));
}

bool BottomNavigationBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // This gives -1 for anything that is not one of the group's buttons, so such key presses
        // pass through.
        const int at = m_group->id(qobject_cast<QAbstractButton *>(watched));
        int step = 0;
        if (key->key() == Qt::Key_Right)
            step = 1;
        else if (key->key() == Qt::Key_Left)
            step = -1;
        if (step != 0 && at >= 0 && count() > 0) {
            // Arrows move focus only, not the selection, and wrap at both ends: with three items,
            // Left on item 0 gives (0 - 1 + 3) % 3 = 2.
            button((at + step + count()) % count())->setFocus(Qt::TabFocusReason);
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && at >= 0) {
            setCurrentIndex(at);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qmc
