/*
 * Shows a calendar dialog for the birth date and returns the chosen day. A process-wide first-in,
 * first-out queue of prepared answers is checked first, and each queued answer is taken once in
 * place of the dialog. Otherwise the calendar's current selection is tracked into a shared date,
 * and that date is returned only when the dialog ends with OK.
 */
#include "features/auth/presentation/widgets/date_of_birth_picker.h"

#include "core/theme/app_theme.h"
#include "core/ui/dialogs.h"

#include <QCalendarWidget>
#include <QPushButton>

#include <deque>
#include <memory>

namespace qmc {

namespace {

std::deque<std::optional<QDate>> &queuedAnswers()
{
    // A function-local static is created on first use and shared by every call, so answers queued
    // by setNextAnswer stay until a pick takes them or clearAnswers empties the queue.
    static std::deque<std::optional<QDate>> answers;
    return answers;
}

} // namespace

std::optional<QDate> DateOfBirthPicker::pick(QWidget *parent, const std::optional<QDate> &current)
{
    if (!queuedAnswers().empty()) {
        const std::optional<QDate> answer = queuedAnswers().front();
        queuedAnswers().pop_front();
        return answer;
    }

    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("dateOfBirthCalendar"));
    calendar->setMinimumDate(firstDay);
    calendar->setMaximumDate(QDate::currentDate());
    // The selection starts at the current date if one exists, and otherwise at initialDay.
    calendar->setSelectedDate(current.value_or(initialDay));
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The picker keeps the light look with an orange accent whatever the app's theme is.
    QPalette palette = AppTheme::lightTheme().palette();
    palette.setColor(QPalette::Highlight, QColor::fromRgba(AppTheme::orange));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    calendar->setPalette(palette);

    // The shared date is kept alive by pick's copy, so the last selection can be read after the
    // dialog returns without touching the calendar.
    const auto chosen = std::make_shared<QDate>(calendar->selectedDate());
    QObject::connect(calendar, &QCalendarWidget::selectionChanged, calendar,
        [calendar, chosen] { *chosen = calendar->selectedDate(); });
    QObject::connect(calendar, &QCalendarWidget::activated, calendar, [calendar](QDate) {
        // A double click or Enter on a day confirms, as the OK button does.
        if (auto *dialog = calendar->window())
            dialog->findChildren<QPushButton *>().constLast()->click();
    });

    const int answer = Dialogs::custom(
        parent, QStringLiteral("Date of Birth"), calendar, {QStringLiteral("Cancel"), QStringLiteral("OK")});
    // 1 is the index of "OK" in the button list, so Cancel and any other way of closing the dialog
    // give nothing.
    if (answer != 1)
        return std::nullopt;
    return *chosen;
}

void DateOfBirthPicker::setNextAnswer(std::optional<QDate> answer)
{
    queuedAnswers().push_back(std::move(answer));
}

void DateOfBirthPicker::clearAnswers()
{
    queuedAnswers().clear();
}

} // namespace qmc
