/*
 * Merges settings from JSON files and environment variables into one flat map keyed
 * "section.name", then copies the map into an InstallationSettings. The static table from keys()
 * decides three things: which top-level objects are sections, which keys are accepted, and which
 * environment variable overrides each key. load(files, environment) reads each existing file in
 * order and then applies the environment, so later sources replace earlier ones key by key.
 * requireBackend is a separate check that callers run on the result.
 */
#include "core/config/installation_settings_loader.h"

#include "core/config/settings_error.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace qmc {

namespace {

using Values = QHash<QString, QString>;

QString keyId(const QString &section, const QString &name)
{
    // Top-level keys keep their bare name. For example, "photo" under "founder" becomes
    // "founder.photo".
    return section.isEmpty() ? name : section + QLatin1Char('.') + name;
}

// Linear search over the 19-entry key table. Returns null for a pair that is not in it.
const InstallationSettingsLoader::Key *findKey(const QString &section, const QString &name)
{
    for (const auto &key : InstallationSettingsLoader::keys()) {
        if (key.section == section && key.name == name)
            return &key;
    }
    return nullptr;
}

bool isSection(const QString &name)
{
    for (const auto &key : InstallationSettingsLoader::keys()) {
        if (key.section == name)
            return true;
    }
    return false;
}

void readObject(const QString &file, const QJsonObject &object, const QString &section, Values &values)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString id = keyId(section, it.key());
        // Sections are recognised only at the top level. A known key inside "founder" that holds
        // an object throws as "must be a text"; an unknown one is warned about and dropped.
        if (section.isEmpty() && isSection(it.key())) {
            if (!it.value().isObject())
                throw SettingsError(QStringLiteral("Settings file %1: \"%2\" must be an object.").arg(file, id));
            readObject(file, it.value().toObject(), it.key(), values);
            continue;
        }
        // Unknown keys only log a warning, so extra entries in a file do not stop start-up.
        if (!findKey(section, it.key())) {
            qWarning().noquote() << QStringLiteral("Settings file %1: unknown setting \"%2\" ignored").arg(file, id);
            continue;
        }
        if (!it.value().isString())
            throw SettingsError(QStringLiteral("Settings file %1: \"%2\" must be a text.").arg(file, id));
        // Values are trimmed, so "  " is stored as empty. A later file, or the environment,
        // overwrites this entry.
        values.insert(id, it.value().toString().trimmed());
    }
}

void readFile(const QString &path, Values &values)
{
    QFile file(path);
    // A file that exists but cannot be opened is an error; it is not skipped.
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(QStringLiteral("Settings file %1 cannot be read: %2").arg(path, file.errorString()));
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // error.offset is a position in the file's raw bytes.
    if (error.error != QJsonParseError::NoError)
        throw SettingsError(QStringLiteral("Settings file %1 is not valid JSON: %2 at offset %3.")
                                .arg(path, error.errorString())
                                .arg(error.offset));
    if (!document.isObject())
        throw SettingsError(QStringLiteral("Settings file %1 must hold a JSON object.").arg(path));
    // An empty section marks the top level of the document.
    readObject(path, document.object(), {}, values);
}

QString value(const Values &values, const QString &section, const QString &name)
{
    // A key that no source set yields an empty QString.
    return values.value(keyId(section, name));
}

PersonSettings person(const Values &values, const QString &section)
{
    return {value(values, section, "name"), value(values, section, "role"), value(values, section, "bio"),
        value(values, section, "photo"), value(values, section, "website_url"), value(values, section, "social_url")};
}

} // namespace

const QList<InstallationSettingsLoader::Key> &InstallationSettingsLoader::keys()
{
    // Built once on the first call, as a function-local static, and returned by reference. The
    // pointers that findKey hands out therefore stay valid for the rest of the program.
    static const QList<Key> all = [] {
        QList<Key> list;
        const auto add = [&list](const QString &section, const QString &name) {
            // For example, "contact" with "institute_phone" gives QMC_CONTACT_INSTITUTE_PHONE, and
            // top-level "anon_key" gives QMC_ANON_KEY.
            const QString variable
                = QStringLiteral("QMC_") + (section.isEmpty() ? name : section + QLatin1Char('_') + name).toUpper();
            list.append({section, name, variable});
        };
        for (const char *name : {"backend_url", "anon_key", "admin_email", "notification_activator_guid"})
            add({}, QLatin1String(name));
        for (const char *section : {"founder", "developer"}) {
            for (const char *name : {"name", "role", "bio", "photo", "website_url", "social_url"})
                add(QLatin1String(section), QLatin1String(name));
        }
        for (const char *name : {"institute_phone", "institute_website", "developer_support_phone"})
            add(QStringLiteral("contact"), QLatin1String(name));
        return list;
    }();
    return all;
}

QStringList InstallationSettingsLoader::defaultFiles()
{
    const QString userFolder
        = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(userFolderName);
    return {QDir(QCoreApplication::applicationDirPath()).filePath(settingsFileName),
        QDir(userFolder).filePath(settingsFileName)};
}

InstallationSettings InstallationSettingsLoader::load()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString explicitFile = environment.value(QStringLiteral("QMC_SETTINGS_FILE"));
    // An empty QMC_SETTINGS_FILE counts as unset, so the default files are used.
    if (!explicitFile.isEmpty()) {
        // The existence check happens here because load(files, environment) silently skips any
        // file that is missing.
        if (!QFileInfo::exists(explicitFile))
            throw SettingsError(
                QStringLiteral("Settings file %1 (named by QMC_SETTINGS_FILE) does not exist.").arg(explicitFile));
        return load({explicitFile}, environment);
    }
    return load(defaultFiles(), environment);
}

InstallationSettings InstallationSettingsLoader::load(const QStringList &files, const QProcessEnvironment &environment)
{
    Values values;
    for (const QString &file : files) {
        // Missing files are skipped, and list order decides precedence: a later file's value
        // replaces an earlier one's.
        if (QFileInfo::exists(file))
            readFile(file, values);
    }
    for (const Key &key : keys()) {
        // The test is contains rather than non-empty. A variable set to an empty string therefore
        // clears a value that came from a file.
        if (environment.contains(key.environmentVariable))
            values.insert(keyId(key.section, key.name), environment.value(key.environmentVariable).trimmed());
    }

    InstallationSettings settings;
    settings.backendUrl = value(values, {}, "backend_url");
    settings.anonKey = value(values, {}, "anon_key");
    settings.adminEmail = value(values, {}, "admin_email");
    settings.notificationActivatorGuid = value(values, {}, "notification_activator_guid");
    settings.founder = person(values, "founder");
    settings.developer = person(values, "developer");
    settings.contact = {value(values, "contact", "institute_phone"), value(values, "contact", "institute_website"),
        value(values, "contact", "developer_support_phone")};
    return settings;
}

void InstallationSettingsLoader::requireBackend(const InstallationSettings &settings, const QStringList &files)
{
    // With two files the hint reads " in a/settings.json or b/settings.json"; with no files it is
    // left out.
    const QString where
        = files.isEmpty() ? QString() : QStringLiteral(" in %1").arg(files.join(QStringLiteral(" or ")));
    // The URL is checked before the key, so when both are missing only the URL is reported.
    if (settings.backendUrl.isEmpty())
        throw SettingsError(QStringLiteral(
            "No backend URL is configured. Set \"backend_url\"%1, or the environment variable QMC_BACKEND_URL.")
                                .arg(where));
    if (settings.anonKey.isEmpty())
        throw SettingsError(QStringLiteral(
            "No anonymous key is configured. Set \"anon_key\"%1, or the environment variable QMC_ANON_KEY.")
                                .arg(where));
}

} // namespace qmc
