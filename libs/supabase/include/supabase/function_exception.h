#pragma once

#include <supabase/supabase_exception.h>

#include <QJsonValue>

namespace supabase {

// A function reply outside 2xx. `details` is the decoded body (JSON, or the raw text).
class FunctionException : public SupabaseException
{
public:
    FunctionException(int status, QJsonValue details, QString detailsText, QString reasonPhrase)
        : SupabaseException(QStringLiteral("FunctionException(status: %1, details: %2, reasonPhrase: %3)")
                                .arg(QString::number(status), detailsText, reasonPhrase)),
          m_status(status), m_details(std::move(details)), m_reasonPhrase(std::move(reasonPhrase))
    { }

    int status() const { return m_status; }
    QJsonValue details() const { return m_details; }
    QString reasonPhrase() const { return m_reasonPhrase; }

private:
    int m_status = 0;
    QJsonValue m_details;
    QString m_reasonPhrase;
};

} // namespace supabase
