#pragma once

#include <supabase/supabase_exception.h>

namespace supabase {

// A storage failure; `statusCode` comes from the body's "statusCode" when present (storage
// answers 400 for every client error and keeps the real status in the body).
class StorageException : public SupabaseException
{
public:
    StorageException(QString message, QString statusCode, QString error)
        : SupabaseException(
            QStringLiteral("StorageException(message: %1, statusCode: %2, error: %3)").arg(message, statusCode, error)),
          m_message(std::move(message)), m_statusCode(std::move(statusCode)), m_error(std::move(error))
    { }

    QString message() const { return m_message; }
    QString statusCode() const { return m_statusCode; }
    QString error() const { return m_error; }

private:
    QString m_message;
    QString m_statusCode;
    QString m_error;
};

} // namespace supabase
