#pragma once

#include <QString>

namespace qmc {

// Field checks of the registration page; each returns the message to show, or an empty text.
struct RegistrationValidators
{
    static QString required(const QString &text);
    static QString email(const QString &text);
    static QString mobileNumber(const QString &text);
    static QString pinCode(const QString &text);
    static QString password(const QString &text);
};

} // namespace qmc
