/*
 * Returns a message for each failed registration rule and an empty string when the check passes.
 */
#include "features/auth/presentation/widgets/registration_validators.h"

namespace qmc {

QString RegistrationValidators::required(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("Required") : QString();
}

QString RegistrationValidators::email(const QString &text)
{
    return text.contains(QLatin1Char('@')) ? QString() : QStringLiteral("Invalid Email");
}

QString RegistrationValidators::mobileNumber(const QString &text)
{
    // Checks only the length: any ten characters pass, and 9 or 11 fail.
    return text.size() == 10 ? QString() : QStringLiteral("Enter 10 digit number");
}

QString RegistrationValidators::pinCode(const QString &text)
{
    // Six or more characters pass, as with the password.
    return text.size() < 6 ? QStringLiteral("Invalid Pincode") : QString();
}

QString RegistrationValidators::password(const QString &text)
{
    return text.size() < 6 ? QStringLiteral("Min 6 chars") : QString();
}

} // namespace qmc
