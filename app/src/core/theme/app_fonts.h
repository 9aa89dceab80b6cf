#pragma once

#include <QFont>
#include <QString>

namespace qmc {

// Registers the bundled Outfit text font and the Material Icons font with Qt's font database.
class AppFonts
{
public:
    static constexpr const char *iconFamily = "Material Icons";

    // The family name the bundled Outfit files registered under ("Outfit Thin" for the web
    // builds, whose static instances kept the variable font's default name).
    static QString textFamily();

    // Safe to call more than once; returns false when a font could not be loaded (the app then
    // draws with the platform's default font, which is ugly but not broken).
    static bool load();

    // The app's text font at a size in logical pixels.
    static QFont text(int pixelSize, QFont::Weight weight = QFont::Normal);
    static QFont icons(int pixelSize);
};

} // namespace qmc
