/*
 * Builds and runs every modal dialog through one function, run(), which each public call feeds a
 * list of button labels and which returns the pressed index. A process-wide log records the last
 * title and text and holds a queue of answers. While the queue is not empty, each call takes its
 * front answer instead of showing anything. confirm turns the index into a bool by placing its
 * confirm button second.
 */
#include "core/ui/dialogs.h"

#include "core/theme/theme_applier.h"
#include "core/ui/app_button.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <deque>

namespace qmc {

namespace {

struct DialogLog
{
    std::deque<int> answers;
    QString title;
    QString text;
};

DialogLog &log()
{
    static DialogLog state;
    return state;
}

int run(QWidget *parent, const QString &title, const QString &text, QWidget *body, const QStringList &buttons,
    bool destructive)
{
    log().title = title;
    log().text = text;
    // A queued answer is returned as given, with no check against the button count, and the unused
    // body is deleted because the dialog would have owned it.
    if (!log().answers.empty()) {
        const int answer = log().answers.front();
        log().answers.pop_front();
        delete body;
        return answer;
    }

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("appDialog"));
    dialog.setWindowTitle(title);
    dialog.setModal(true);
    dialog.setMinimumWidth(360);
    auto *column = new QVBoxLayout(&dialog);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(16);
    auto *heading = new QLabel(title, &dialog);
    heading->setProperty("role", QStringLiteral("title"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    if (!text.isEmpty()) {
        auto *message = new QLabel(text, &dialog);
        message->setWordWrap(true);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(message);
    }
    if (body) {
        body->setParent(&dialog);
        column->addWidget(body);
    }
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // chosen stays -1 when the dialog is closed or rejected without a button press.
    int chosen = -1;
    for (int i = 0; i < buttons.size(); ++i) {
        // The last button is the default one and takes the first focus, so Enter picks it.
        const bool emphasised = i == buttons.size() - 1;
        auto *button = new AppButton(buttons[i], AppButton::Kind::Text, &dialog);
        if (emphasised && destructive)
            button->setForegroundColour(ThemeApplier::instance().current().error);
        if (emphasised) {
            button->setDefault(true);
            button->setFocus();
        }
        // References to locals are used because exec() below blocks until the dialog closes, while
        // both are still alive.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &chosen, i] {
            chosen = i;
            dialog.accept();
        });
        row->addWidget(button);
    }
    column->addLayout(row);
    dialog.exec();
    return chosen;
}

} // namespace

bool Dialogs::confirm(QWidget *parent, const QString &title, const QString &text, const QString &confirmLabel,
    const QString &cancelLabel, bool destructive)
{
    // The button order is cancel then confirm, so index 1 means confirmed and 0 or -1 mean not.
    return run(parent, title, text, nullptr, {cancelLabel, confirmLabel}, destructive) == 1;
}

void Dialogs::info(QWidget *parent, const QString &title, const QString &text, const QString &closeLabel)
{
    run(parent, title, text, nullptr, {closeLabel}, false);
}

int Dialogs::choose(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons)
{
    return run(parent, title, text, nullptr, buttons, false);
}

int Dialogs::custom(QWidget *parent, const QString &title, QWidget *body, const QStringList &buttons)
{
    return run(parent, title, QString(), body, buttons, false);
}

void Dialogs::setNextAnswer(bool confirmed)
{
    // confirm() puts its confirming button second.
    log().answers.push_back(confirmed ? 1 : 0);
}

void Dialogs::setNextChoice(int index)
{
    log().answers.push_back(index);
}

void Dialogs::clearAnswers()
{
    log().answers.clear();
}

QString Dialogs::lastTitle()
{
    return log().title;
}

QString Dialogs::lastText()
{
    return log().text;
}

} // namespace qmc
