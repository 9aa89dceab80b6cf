/*
 * Converts a ThemeMode to and from the text kept in the settings store.
 */
#include "core/theme/theme_mode.h"

namespace qmc {

QString themeModeText(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::System:
        return QStringLiteral("system");
    case ThemeMode::Dark:
        return QStringLiteral("dark");
    case ThemeMode::Light:
        // Light falls out of the switch, so it and any value not named above give "light".
        break;
    }
    return QStringLiteral("light");
}

ThemeMode themeModeFromText(const QString &text)
{
    if (text == QLatin1String("dark"))
        return ThemeMode::Dark;
    if (text == QLatin1String("system"))
        return ThemeMode::System;
    // Matching is exact and case-sensitive: "Dark", an empty string or any other text reads as
    // Light.
    return ThemeMode::Light;
}

} // namespace qmc
