#pragma once

#include <QString>

namespace qmc {

enum class ThemeMode { System, Light, Dark };

// The stored texts are "system", "light" and "dark"; anything else reads as light.
QString themeModeText(ThemeMode mode);
ThemeMode themeModeFromText(const QString &text);

} // namespace qmc
