/*
 * Stores session strings under keys in a QSettings, either one built with default arguments or one
 * handed in and owned. Each write and removal is synced at once, so the change reaches permanent
 * storage before the call returns.
 */
#include <supabase/settings_session_store.h>

namespace supabase {

SettingsSessionStore::SettingsSessionStore() : m_settings(std::make_unique<QSettings>())
{ }

SettingsSessionStore::SettingsSessionStore(std::unique_ptr<QSettings> settings) : m_settings(std::move(settings))
{ }

std::optional<QString> SettingsSessionStore::read(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    // A missing key gives nullopt, which keeps it distinct from a stored empty string.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void SettingsSessionStore::write(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void SettingsSessionStore::remove(const QString &key)
{
    m_settings->remove(key);
    m_settings->sync();
}

} // namespace supabase
