#pragma once

#include <supabase/supabase_exception.h>

namespace supabase {

// A REST failure. `hint` is "null" when the server sent none, as the text form prints it.
class PostgrestException : public SupabaseException
{
public:
    PostgrestException(QString message, QString code, QString details, QString hint)
        : SupabaseException(QStringLiteral("PostgrestException(message: %1, code: %2, details: %3, hint: %4)")
                                .arg(message, code, details, hint)),
          m_message(std::move(message)), m_code(std::move(code)), m_details(std::move(details)), m_hint(std::move(hint))
    { }

    QString message() const { return m_message; }
    QString code() const { return m_code; }
    QString details() const { return m_details; }
    QString hint() const { return m_hint; }

private:
    QString m_message;
    QString m_code;
    QString m_details;
    QString m_hint;
};

} // namespace supabase
