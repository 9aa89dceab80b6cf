#pragma once

#include <QString>

namespace qmc {

// Field checks of the account pages; each returns the message to show, or an empty text.
struct SignInValidators
{
    static QString studentEmail(const QString &text);
    static QString adminUserName(const QString &text);
    static QString password(const QString &text);
};

} // namespace qmc
