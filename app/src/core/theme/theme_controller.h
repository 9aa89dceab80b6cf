#pragma once

#include "core/state/async_notifier.h"
#include "core/theme/theme_mode.h"

namespace qmc {

// The user's theme mode, kept in the settings store under "theme_mode". The applications watch
// it; the profile tabs change it.
class ThemeController : public AsyncNotifier<ThemeMode>
{
public:
    static constexpr const char *settingsKey = "theme_mode";

    QCoro::Task<ThemeMode> build() override;
    // Loading while the choice is stored, then the new mode; the storing failure otherwise.
    QCoro::Task<void> setThemeMode(ThemeMode mode);
};

inline const auto themeControllerProvider = AsyncNotifierProvider<ThemeController>::autoDispose();

} // namespace qmc
