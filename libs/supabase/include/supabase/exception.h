#pragma once

#include <supabase/supabase_exception.h>

namespace supabase {

// A general failure with a plain message; the text form is "Exception: " plus the message.
// The app raises these too (refusals at sign-in, wrapped repository failures).
class Exception : public SupabaseException
{
public:
    explicit Exception(QString message)
        : SupabaseException(QStringLiteral("Exception: ") + message), m_message(std::move(message))
    { }

    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace supabase
