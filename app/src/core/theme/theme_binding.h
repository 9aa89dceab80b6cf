#pragma once

#include "core/theme/theme_mode.h"

class QObject;

namespace qmc {

class ProviderContainer;

// Keeps the application's look in step with themeControllerProvider for as long as owner lives.
// While the mode is loading or failed, fallback applies (system on the splash page, light in
// the main application).
class ThemeBinding
{
public:
    static void bind(ProviderContainer &container, QObject *owner, ThemeMode fallback);
};

} // namespace qmc
