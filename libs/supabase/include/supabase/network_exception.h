#pragma once

#include <supabase/supabase_exception.h>

namespace supabase {

// No connection, refused, timed out, TLS failure: anything where no HTTP answer arrived.
class NetworkException : public SupabaseException
{
public:
    explicit NetworkException(QString message)
        : SupabaseException(QStringLiteral("NetworkException(message: %1)").arg(message)), m_message(std::move(message))
    { }

    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace supabase
