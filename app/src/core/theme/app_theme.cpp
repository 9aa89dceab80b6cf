/*
 * Builds the app's two fixed themes from the brand constants, keeps each in a function-local
 * static made on first use, and picks one for a ThemeMode. For System mode it asks the desktop: on
 * Windows the registry's apps-theme value; elsewhere the QMC_SYSTEM_THEME variable, else the
 * platform palette captured before the app replaced it.
 */
#include "core/theme/app_theme.h"

#include <QGuiApplication>
#include <QSettings>

namespace qmc {

namespace {

// The light theme; placeholder hints are the grey text colour at 70% alpha.
ThemeData makeLight()
{
    ThemeData t;
    t.dark = false;
    t.primary = QColor::fromRgba(AppTheme::brandBlue);
    t.secondary = QColor::fromRgba(AppTheme::orange);
    t.surface = Qt::white;
    t.pageBackground = Qt::white;
    t.text = QColor::fromRgba(AppTheme::darkText);
    t.mutedText = QColor::fromRgba(AppTheme::greyText);
    t.appBarText = QColor::fromRgba(AppTheme::darkText);
    t.icon = QColor::fromRgba(AppTheme::darkText);
    t.inputFill = Qt::white;
    t.inputBorder = QColor(0xD1, 0xD5, 0xDB);
    t.focusBorder = QColor::fromRgba(AppTheme::brandBlue);
    t.errorBorder = QColor(0xDC, 0x26, 0x26);
    t.inputLabel = QColor::fromRgba(AppTheme::greyText);
    t.inputHint = QColor::fromRgba(AppTheme::greyText);
    t.inputHint.setAlphaF(0.7f);
    t.buttonBackground = QColor::fromRgba(AppTheme::orange);
    t.buttonText = Qt::white;
    t.cardBackground = Qt::white;
    t.error = QColor(0xDC, 0x26, 0x26);
    t.success = QColor(0x16, 0xA3, 0x4A);
    return t;
}

// Starts from the light theme, so primary, secondary, focus and error borders, the orange button
// and all the measures stay the same; only surfaces, text, inputs, error and success change.
ThemeData makeDark()
{
    ThemeData t = makeLight();
    t.dark = true;
    t.surface = QColor::fromRgba(AppTheme::darkSurface);
    t.pageBackground = QColor::fromRgba(AppTheme::darkPage);
    t.text = Qt::white;
    t.mutedText = QColor(0x9C, 0xA3, 0xAF);
    t.appBarText = Qt::white;
    t.icon = Qt::white;
    t.inputFill = QColor::fromRgba(AppTheme::darkInputFill);
    t.inputBorder = QColor(0x4B, 0x55, 0x63);
    t.inputLabel = QColor(0x9C, 0xA3, 0xAF);
    t.inputHint = QColor(0x9C, 0xA3, 0xAF);
    t.inputHint.setAlphaF(0.7f);
    t.cardBackground = QColor::fromRgba(AppTheme::darkSurface);
    t.error = QColor(0xF8, 0x71, 0x71);
    t.success = QColor(0x4A, 0xDE, 0x80);
    return t;
}

} // namespace

// Later calls return this first copy, so a change of the desktop palette after the first call is
// not seen here.
const QPalette &AppTheme::systemPalette()
{
    // Taken before the app's own palette replaces it, which is why the theme applier asks first.
    static const QPalette palette = QGuiApplication::palette();
    return palette;
}

const ThemeData &AppTheme::lightTheme()
{
    static const ThemeData theme = makeLight();
    return theme;
}

const ThemeData &AppTheme::darkTheme()
{
    static const ThemeData theme = makeDark();
    return theme;
}

// System falls out of the switch to the desktop check, which runs again on every call rather than
// being cached.
const ThemeData &AppTheme::forMode(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Dark:
        return darkTheme();
    case ThemeMode::Light:
        return lightTheme();
    case ThemeMode::System:
        break;
    }
    return systemPrefersDark() ? darkTheme() : lightTheme();
}

bool AppTheme::systemPrefersDark()
{
#ifdef Q_OS_WIN
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    // A missing value defaults to 1 and reads as light; only a stored 0 means dark.
    return personalize.value(QStringLiteral("AppsUseLightTheme"), 1).toInt() == 0;
#else
    // QMC_SYSTEM_THEME=dark|light names the preference where the desktop does not report one.
    if (const QByteArray scheme = qgetenv("QMC_SYSTEM_THEME"); !scheme.isEmpty())
        return scheme == "dark";
    // Before Qt 6.5 there is no colour-scheme hint; the platform's own palette tells instead.
    const QPalette &palette = systemPalette();
    // Dark when the window background is less light than the window text, as with light text on a
    // near-black window.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
#endif
}

} // namespace qmc
