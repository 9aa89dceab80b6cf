#pragma once

#include <QWidget>

class QLabel;
class QToolButton;
class QHBoxLayout;

namespace qmc {

// A transparent title bar: an optional back button, a centred bold title (20 units) and icon
// actions at the right. Its colours come from the theme.
class AppBar : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppBar)

public:
    explicit AppBar(const QString &title = {}, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    // Shows a leading button (default the back arrow) that emits backRequested().
    void setLeading(const QString &iconName, const QString &accessibleName);
    void setBackVisible(bool visible);
    // An icon button at the right; its accessible name and tool tip are the given text.
    QToolButton *addAction(const QString &iconName, const QString &text);

Q_SIGNALS:
    void backRequested();

private:
    QToolButton *makeIconButton(const QString &iconName, const QString &text);
    void refreshIcons();

    QLabel *m_title = nullptr;
    QToolButton *m_leading = nullptr;
    QHBoxLayout *m_actions = nullptr;
};

} // namespace qmc
