#include "core/theme/theme_binding.h"

#include "core/state/provider_container.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/theme/theme_controller.h"

namespace qmc {

void ThemeBinding::bind(ProviderContainer &container, QObject *owner, ThemeMode fallback)
{
    container.watch(owner, themeControllerProvider, [fallback](const AsyncValue<ThemeMode> &state) {
        // A reload or a failed store keeps the last choice in the state, so it stays on screen.
        const ThemeMode mode = state.valueOr(fallback);
        ThemeApplier::instance().apply(AppTheme::forMode(mode));
    });
}

} // namespace qmc
