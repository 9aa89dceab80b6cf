#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace qmc {

// Modal dialogs in the app's look. Tests answer them ahead of time with setNextAnswer() /
// setNextChoice(): a queued answer is used instead of showing the dialog.
class Dialogs
{
public:
    // True when the confirming button was pressed; false on cancel, Escape or closing.
    static bool confirm(QWidget *parent, const QString &title, const QString &text,
        const QString &confirmLabel = QStringLiteral("OK"), const QString &cancelLabel = QStringLiteral("Cancel"),
        bool destructive = false);
    static void info(
        QWidget *parent, const QString &title, const QString &text, const QString &closeLabel = QStringLiteral("OK"));
    // The index of the pressed button, or -1 when the dialog was dismissed. The last button is
    // the emphasised one.
    static int choose(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons);
    // Like choose(), with any widget as the body (contact lists, pickers). The dialog takes it.
    static int custom(QWidget *parent, const QString &title, QWidget *body, const QStringList &buttons);

    static void setNextAnswer(bool confirmed);
    static void setNextChoice(int index);
    static void clearAnswers();
    // Title and text of the last dialog asked for, shown or answered from the queue.
    static QString lastTitle();
    static QString lastText();
};

} // namespace qmc
