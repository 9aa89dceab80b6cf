#pragma once

#include <supabase/session_store.h>

#include <QHash>

namespace supabase {

// Keeps the session only for the lifetime of the object (tests, or a kiosk without persistence).
// Shared between clients through a shared_ptr, it also stands in for a restart.
class MemorySessionStore final : public SessionStore
{
public:
    std::optional<QString> read(const QString &key) const override
    {
        const auto it = m_values.constFind(key);
        return it == m_values.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    void write(const QString &key, const QString &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }

private:
    QHash<QString, QString> m_values;
};

} // namespace supabase
