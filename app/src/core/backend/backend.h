#pragma once

#include "core/config/installation_settings.h"
#include "core/state/provider.h"

#include <qcoro/qcorotask.h>

namespace supabase {
class Client;
}

namespace qmc {

// The one backend client of the run and the installation settings it was made from.
//
// Start-up creates both (initialize()); repositories take the client from
// backendClientProvider, pages that show installation texts (drawer, footer) read
// installationSettingsProvider. Reading either before start-up finished is a programming error.
class Backend
{
public:
    // Creates the client from the settings (replacing any earlier one) and restores the stored
    // session. Throws when the URL or key is unusable; an unreachable server is no failure.
    static QCoro::Task<> initialize(InstallationSettings settings);

    static bool isInitialized();
    static supabase::Client &client();
    static const InstallationSettings &settings();

    // Drops the client and settings; for tests that start the app several times.
    static void reset();
};

inline const auto backendClientProvider = Provider<supabase::Client *>([](Ref &) { return &Backend::client(); });
inline const auto installationSettingsProvider
    = Provider<InstallationSettings>([](Ref &) { return Backend::settings(); });

} // namespace qmc
