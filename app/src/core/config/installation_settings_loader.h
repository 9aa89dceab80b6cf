#pragma once

#include "core/config/installation_settings.h"

#include <QProcessEnvironment>
#include <QStringList>

namespace qmc {

// Reads the installation's settings.
//
// Sources, later ones winning key by key:
//   1. "settings.json" in the program's folder (the installation's own file);
//   2. "settings.json" in the user's configuration folder, under "quillmoor-classes";
//   3. the environment: QMC_BACKEND_URL, QMC_ANON_KEY, QMC_ADMIN_EMAIL,
//      QMC_NOTIFICATION_ACTIVATOR_GUID, QMC_FOUNDER_NAME ... QMC_CONTACT_DEVELOPER_SUPPORT_PHONE
//      (every key, upper case, with the section as a prefix; see keys()).
// QMC_SETTINGS_FILE names one file that replaces 1 and 2; then that file must exist.
//
// Files are optional, but one that exists must be a JSON object whose values are texts (or
// objects of texts for "founder", "developer" and "contact"); anything else throws a
// SettingsError naming the file and the key. Unknown keys are logged and ignored.
class InstallationSettingsLoader
{
public:
    struct Key
    {
        QString section; // empty for top-level keys
        QString name;
        QString environmentVariable;
    };

    static const QList<Key> &keys();
    static QStringList defaultFiles();

    // Loads from the default files and the process environment.
    static InstallationSettings load();
    static InstallationSettings load(const QStringList &files, const QProcessEnvironment &environment);

    // Throws a SettingsError unless the backend URL and the anonymous key are present.
    static void requireBackend(const InstallationSettings &settings, const QStringList &files);

    static constexpr const char *settingsFileName = "settings.json";
    static constexpr const char *userFolderName = "quillmoor-classes";
};

} // namespace qmc
