#pragma once

#include <QDate>

#include <optional>

class QWidget;

namespace qmc {

// The birth-date dialog of registration: a calendar from 1 January 1990 to today that opens on
// 1 January 2005 (or on the date already chosen), in the light look with an orange accent.
// Tests answer it ahead of time with setNextAnswer().
class DateOfBirthPicker
{
public:
    static inline const QDate firstDay {1990, 1, 1};
    static inline const QDate initialDay {2005, 1, 1};

    // The chosen day, or nothing when the dialog was dismissed.
    static std::optional<QDate> pick(QWidget *parent, const std::optional<QDate> &current);

    // The next pick() returns `answer` without showing anything (nothing = dismissed).
    static void setNextAnswer(std::optional<QDate> answer);
    static void clearAnswers();
};

} // namespace qmc
