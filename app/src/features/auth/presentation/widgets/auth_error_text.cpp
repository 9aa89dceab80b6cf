/*
 * Turns the text of an exception into messages for users. signInMessage first strips every
 * "Exception: " prefix, then maps credential and transport failures to fixed texts.
 */
#include "features/auth/presentation/widgets/auth_error_text.h"

namespace qmc {

QString AuthErrorText::withoutExceptionPrefix(QString text)
{
    return text.remove(QStringLiteral("Exception: "));
}

QString AuthErrorText::signInMessage(const QString &errorText)
{
    const QString text = withoutExceptionPrefix(errorText);
    const QString lower = text.toLower();
    // For example, "Exception: Invalid login credentials" is matched without regard to case.
    // "AuthException", however, is matched with case.
    if (lower.contains(QLatin1String("invalid login credentials")) || text.contains(QLatin1String("AuthException")))
        return QStringLiteral("Invalid user name and password");
    if (lower.contains(QLatin1String("socketexception")) || lower.contains(QLatin1String("network"))
        || lower.contains(QLatin1String("connection")))
        return QStringLiteral("No internet error");
    return text;
}

} // namespace qmc
