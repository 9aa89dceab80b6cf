#pragma once

#include <QString>

namespace qmc {

struct ThemeData;

// The one application style sheet. Widgets opt into a look through dynamic properties
// ("kind" on buttons, "card" on frames, "role" on labels) instead of styling themselves.
class AppStyleSheet
{
public:
    static QString build(const ThemeData &theme);
};

} // namespace qmc
