#pragma once

#include <supabase/supabase_exception.h>

namespace supabase {

// Reported on a table stream when its channel could not (re)subscribe; the stream stays open.
// `status` is "channelError" or "timedOut".
class RealtimeSubscribeException : public SupabaseException
{
public:
    RealtimeSubscribeException(QString status, QString details)
        : SupabaseException(QStringLiteral("RealtimeSubscribeException(status: %1, details: %2)").arg(status, details)),
          m_status(std::move(status)), m_details(std::move(details))
    { }

    QString status() const { return m_status; }
    QString details() const { return m_details; }

private:
    QString m_status;
    QString m_details;
};

} // namespace supabase
