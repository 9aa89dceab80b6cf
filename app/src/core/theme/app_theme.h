#pragma once

#include "core/theme/theme_data.h"
#include "core/theme/theme_mode.h"

namespace qmc {

// The app's light and dark themes, made from the brand colours once, on first use.
class AppTheme
{
public:
    static constexpr QRgb brandBlue = 0xFF1E3A8A;
    static constexpr QRgb orange = 0xFFF97316;
    static constexpr QRgb darkText = 0xFF1F2937;
    static constexpr QRgb greyText = 0xFF6B7280;
    static constexpr QRgb darkPage = 0xFF111827;
    static constexpr QRgb darkSurface = 0xFF1F2937;
    static constexpr QRgb darkInputFill = 0xFF374151;
    // The mode change cross-fades over this long, linearly.
    static constexpr int changeDurationMs = 200;

    static const ThemeData &lightTheme();
    static const ThemeData &darkTheme();

    // System follows the desktop's light or dark preference.
    static const ThemeData &forMode(ThemeMode mode);
    static bool systemPrefersDark();
    static const QPalette &systemPalette();
};

} // namespace qmc
