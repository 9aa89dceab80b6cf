/*
 * Lays the bar out as a three-column grid: the leading button on the left, the title in the middle
 * and an action row on the right. Every icon button keeps its Material icon name in an "iconName"
 * property, so refreshIcons() can repaint them all in the theme's appBarText colour after each
 * themeChanged().
 */
#include "core/ui/app_bar.h"

#include "core/theme/theme_applier.h"
#include "core/ui/icons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace qmc {

AppBar::AppBar(const QString &title, QWidget *parent) : QWidget(parent)
{
    // Matches the style sheet's QWidget[appBar="true"] rule, which makes the bar transparent.
    setProperty("appBar", true);
    setMinimumHeight(56);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    // Equal stretch on both sides keeps the title centred whatever sits left or right of it.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    m_leading = makeIconButton(QStringLiteral("arrow_back"), tr("Back"));
    m_leading->setObjectName(QStringLiteral("appBarLeading"));
    // Hidden until setLeading() or setBackVisible(true) shows it.
    m_leading->hide();
    // Whatever icon setLeading() gives it, a click still emits backRequested().
    connect(m_leading, &QToolButton::clicked, this, &AppBar::backRequested);
    grid->addWidget(m_leading, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);

    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    // The "title" role picks up the style sheet's title rule: bold, with the size taken from
    // appBarTitleSize.
    m_title->setProperty("role", QStringLiteral("title"));
    m_title->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_title, 0, 1, Qt::AlignCenter);

    // The actions get their own widget so that column 2 holds one item; buttons added later line
    // up left to right, 4px apart.
    auto *actions = new QWidget(this);
    m_actions = new QHBoxLayout(actions);
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(4);
    grid->addWidget(actions, 0, 2, Qt::AlignRight | Qt::AlignVCenter);

    connect(&ThemeApplier::instance(), &ThemeApplier::themeChanged, this, &AppBar::refreshIcons);
}

void AppBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString AppBar::title() const
{
    return m_title->text();
}

void AppBar::setLeading(const QString &iconName, const QString &accessibleName)
{
    m_leading->setProperty("iconName", iconName);
    m_leading->setAccessibleName(accessibleName);
    m_leading->setToolTip(accessibleName);
    refreshIcons();
    m_leading->show();
}

void AppBar::setBackVisible(bool visible)
{
    m_leading->setVisible(visible);
}

QToolButton *AppBar::addAction(const QString &iconName, const QString &text)
{
    QToolButton *button = makeIconButton(iconName, text);
    m_actions->addWidget(button);
    return button;
}

QToolButton *AppBar::makeIconButton(const QString &iconName, const QString &text)
{
    auto *button = new QToolButton(this);
    // Selects the style sheet's round, transparent tool-button look.
    button->setProperty("appBarAction", true);
    button->setProperty("iconName", iconName);
    button->setAccessibleName(text);
    button->setToolTip(text);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(24, 24));
    // Coloured for the theme current at creation; later theme changes go through refreshIcons().
    button->setIcon(Icons::icon(iconName, ThemeApplier::instance().current().appBarText));
    return button;
}

void AppBar::refreshIcons()
{
    const QColor colour = ThemeApplier::instance().current().appBarText;
    // The search is recursive, so it reaches the action buttons inside the actions widget as well
    // as the leading button.
    const auto buttons = findChildren<QToolButton *>();
    for (QToolButton *button : buttons)
        button->setIcon(Icons::icon(button->property("iconName").toString(), colour));
}

} // namespace qmc
