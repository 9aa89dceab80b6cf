/*
 * Keeps the user's theme mode in QSettings for the AsyncNotifier framework: build() reads the
 * stored text, and setThemeMode() writes a new one. A store that reports an error becomes a thrown
 * runtime_error, which setThemeMode() turns into an error state that still carries the last mode.
 */
#include "core/theme/theme_controller.h"

#include <QDebug>
#include <QSettings>
#include <stdexcept>

namespace qmc {

namespace {

// Throws when QSettings reports an access or format error; the message names the action and the
// store's file.
void checkStore(const QSettings &settings, const char *action)
{
    if (settings.status() != QSettings::NoError) {
        throw std::runtime_error(std::string("Exception: the settings store could not be ") + action + " ("
            + settings.fileName().toStdString() + ")");
    }
}

} // namespace

QCoro::Task<ThemeMode> ThemeController::build()
{
    const QSettings settings;
    checkStore(settings, "read");
    // A missing key reads as an empty string, which themeModeFromText() turns into Light.
    co_return themeModeFromText(settings.value(QLatin1String(settingsKey)).toString());
}

QCoro::Task<void> ThemeController::setThemeMode(ThemeMode mode)
{
    // The provider may be dropped while this runs; the notifier must outlive the coroutine.
    const auto self = shared_from_this();
    // The loading state keeps the previous value, so watchers can go on showing the last mode
    // while the write runs.
    setState(AsyncValue<ThemeMode>::loading().copyWithPrevious(state()));
    try {
        QSettings settings;
        settings.setValue(QLatin1String(settingsKey), themeModeText(mode));
        // sync() is needed before the check, since a write failure only shows in status() once the
        // store has been flushed.
        settings.sync();
        checkStore(settings, "written");
        setState(AsyncValue<ThemeMode>::data(mode));
    } catch (...) {
        qWarning().noquote() << "Theme mode could not be stored";
        // The error state also keeps the previous value, so a failed write leaves the old mode in
        // effect.
        setState(AsyncValue<ThemeMode>::fromException(std::current_exception()).copyWithPrevious(state()));
    }
    co_return;
}

} // namespace qmc
