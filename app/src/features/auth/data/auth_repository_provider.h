#pragma once

#include "core/backend/backend.h"
#include "core/state/provider.h"
#include "features/auth/data/auth_repository.h"

#include <memory>

namespace qmc {

// The auth repository over the run's one backend client.
inline const auto authRepositoryProvider = Provider<std::shared_ptr<AuthRepository>>::autoDispose(
    [](Ref &ref) { return std::make_shared<AuthRepository>(ref.watch(backendClientProvider)); });

} // namespace qmc
