/*
 * Keeps the run's one backend client and its settings in a function-local static. initialize
 * builds a client with a settings-backed session store and clears earlier state. It then parents
 * the client to the application object, stores client and settings, and awaits the client's own
 * initialization. The accessors throw logic_error until that state is set. reset deletes the
 * client and clears both.
 */
#include "core/backend/backend.h"

#include <supabase/client.h>
#include <supabase/settings_session_store.h>

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace qmc {

namespace {

struct BackendState
{
    // A QPointer, so the client reads as null once deleted, including when the application object
    // deletes it.
    QPointer<supabase::Client> client;
    std::optional<InstallationSettings> settings;
};

BackendState &state()
{
    static BackendState instance;
    return instance;
}

} // namespace

QCoro::Task<> Backend::initialize(InstallationSettings settings)
{
    supabase::ClientOptions options;
    options.url = QUrl(settings.backendUrl);
    options.anonKey = settings.anonKey;
    options.store = std::make_shared<supabase::SettingsSessionStore>();
    std::unique_ptr<supabase::Client> created = supabase::Client::create(std::move(options));

    // Runs only after the new client exists; any earlier client is deleted here.
    reset();
    // Owned by the application object, so that it goes before Qt shuts down, not at static
    // destruction time.
    created->setParent(QCoreApplication::instance());
    // Stored before the await, so isInitialized() is already true while the client's initialize()
    // runs.
    state().client = created.release();
    state().settings = std::move(settings);
    co_await state().client->initialize();
}

bool Backend::isInitialized()
{
    return !state().client.isNull();
}

supabase::Client &Backend::client()
{
    if (!state().client)
        throw std::logic_error("the backend client is used before start-up created it");
    return *state().client;
}

const InstallationSettings &Backend::settings()
{
    if (!state().settings)
        throw std::logic_error("the installation settings are used before start-up loaded them");
    return *state().settings;
}

void Backend::reset()
{
    delete state().client.data();
    state().client = nullptr;
    state().settings.reset();
}

} // namespace qmc
