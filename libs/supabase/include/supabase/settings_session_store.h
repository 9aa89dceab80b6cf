#pragma once

#include <supabase/session_store.h>

#include <QSettings>

#include <memory>

namespace supabase {

// The default store: the per-user QSettings of the application, or a given settings object.
class SettingsSessionStore final : public SessionStore
{
public:
    SettingsSessionStore();
    explicit SettingsSessionStore(std::unique_ptr<QSettings> settings);

    std::optional<QString> read(const QString &key) const override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace supabase
