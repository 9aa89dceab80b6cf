#pragma once

#include <supabase/supabase_exception.h>

namespace supabase {

// Every failure of the auth service, whatever its kind, so the text always contains "AuthException".
// `statusCode` is the HTTP status as text; `errorCode` is "null" when the service sent none.
class AuthException : public SupabaseException
{
public:
    AuthException(QString message, QString statusCode, QString errorCode)
        : SupabaseException(QStringLiteral("AuthException(message: %1, statusCode: %2, errorCode: %3)")
                                .arg(message, statusCode, errorCode)),
          m_message(std::move(message)), m_statusCode(std::move(statusCode)), m_errorCode(std::move(errorCode))
    { }

    QString message() const { return m_message; }
    QString statusCode() const { return m_statusCode; }
    QString errorCode() const { return m_errorCode; }

private:
    QString m_message;
    QString m_statusCode;
    QString m_errorCode;
};

} // namespace supabase
