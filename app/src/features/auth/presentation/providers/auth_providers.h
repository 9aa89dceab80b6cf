#pragma once

#include "core/state/async_notifier.h"
#include "core/state/future_provider.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/data/auth_repository_provider.h"
#include "features/auth/domain/student.h"
#include "features/auth/presentation/providers/auth_controller.h"

#include <optional>

namespace qmc {

// The progress of the account operations; the sign-in, registration and code pages watch it to
// show their buttons busy.
inline const auto authControllerProvider = AsyncNotifierProvider<AuthController>::autoDispose();

// The "students" row of a user id; an empty id (signed out) gives nothing without asking the backend.
inline const auto studentProfileProvider = FutureProvider<std::optional<Student>>::autoDisposeFamily<QString>(
    [](Ref &ref, const QString &userId) -> QCoro::Task<std::optional<Student>> {
        if (userId.isEmpty())
            co_return std::nullopt;
        const auto repository = ref.read(authRepositoryProvider);
        co_return co_await repository->getStudentProfile(userId);
    });

} // namespace qmc
