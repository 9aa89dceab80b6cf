#pragma once

#include <QString>

namespace qmc {

// The texts the account pages make of an operation's failure.
class AuthErrorText
{
public:
    // The error's text form with every "Exception: " removed.
    [[nodiscard]] static QString withoutExceptionPrefix(QString text);
    // What the sign-in pages say: any auth service error is "Invalid user name and password",
    // a transport failure "No internet error", a refusal of the sign-in flow its own message.
    [[nodiscard]] static QString signInMessage(const QString &errorText);
};

} // namespace qmc
