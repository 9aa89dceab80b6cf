#pragma once

#include <QColor>
#include <QPalette>

namespace qmc {

// Every colour and measure a widget of the app is drawn with. Widgets never pick colours of their
// own: they read the palette and the application style sheet, both built from one of these.
struct ThemeData
{
    bool dark = false;

    QColor primary;
    QColor secondary;
    QColor surface;
    QColor pageBackground;
    QColor text;
    QColor mutedText;
    QColor appBarText;
    QColor icon;

    QColor inputFill;
    QColor inputBorder;
    QColor focusBorder;
    QColor errorBorder;
    QColor inputLabel;
    QColor inputHint;

    QColor buttonBackground;
    QColor buttonText;
    QColor cardBackground;
    QColor error;
    QColor success;

    int radius = 16;
    int cardMargin = 16;
    int buttonPaddingH = 32;
    int buttonPaddingV = 16;
    int fieldPaddingH = 20;
    int fieldPaddingV = 16;
    int appBarTitleSize = 20;
    int buttonTextSize = 16;

    QPalette palette() const;
    bool operator==(const ThemeData &) const = default;
};

} // namespace qmc
