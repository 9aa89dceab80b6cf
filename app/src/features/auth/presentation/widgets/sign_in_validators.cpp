/*
 * Validation messages for the sign-in fields. An empty string means the value passes.
 */
#include "features/auth/presentation/widgets/sign_in_validators.h"

namespace qmc {

QString SignInValidators::studentEmail(const QString &text)
{
    // The empty check comes first, so "" gets "Please enter email" rather than "Invalid email".
    if (text.isEmpty())
        return QStringLiteral("Please enter email");
    if (!text.contains(QLatin1Char('@')))
        return QStringLiteral("Invalid email");
    return {};
}

QString SignInValidators::adminUserName(const QString &text)
{
    // Any non-empty text passes, with no "@" check.
    return text.isEmpty() ? QStringLiteral("Please enter email") : QString();
}

QString SignInValidators::password(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("Please enter password") : QString();
}

} // namespace qmc
