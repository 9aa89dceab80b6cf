/*
 * Checks InstallationSettingsLoader, which merges a list of JSON settings files and a
 * QProcessEnvironment into one InstallationSettings value. write() puts files into a
 * QTemporaryDir; rows pass paths that were never written to represent absent files, which load()
 * must accept. The tests cover key-by-key precedence, the environment variable each key declares
 * through keys(), and SettingsError messages that name both the problem and the file. They also
 * cover unknown keys that only warn, and requireBackend(), which throws unless both the backend
 * URL and the anonymous key are set.
 */
#include "core/config/installation_settings_loader.h"
#include "core/config/settings_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using qmc::InstallationSettings;
using qmc::InstallationSettingsLoader;
using qmc::SettingsError;

class TestInstallationSettings : public QObject
{
    Q_OBJECT

private:
    // WriteOnly truncates, so rows can reuse a file name. A short write ends the run with qFatal,
    // so no row runs against a truncated file.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // One temporary folder for the whole test object, removed when the object is destroyed.
    QTemporaryDir m_dir;

private slots:
    // Program folder < user folder < environment, key by key.
    void laterSourcesWin_data()
    {
        QTest::addColumn<QByteArray>("programFile");
        QTest::addColumn<QByteArray>("userFile");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("backendUrl");
        QTest::addColumn<QString>("anonKey");
        QTest::addColumn<QString>("developerName");

        QTest::newRow("program file only")
            << QByteArray("{\"backend_url\": \"http://a\", \"anon_key\": \"k1\", \"developer\": {\"name\": \"Dev A\"}}")
            << QByteArray() << QStringList {} << "http://a"
            << "k1"
            << "Dev A";
        QTest::newRow("user file overrides some keys")
            << QByteArray("{\"backend_url\": \"http://a\", \"anon_key\": \"k1\", \"developer\": {\"name\": \"Dev A\"}}")
            << QByteArray("{\"backend_url\": \"http://b\", \"developer\": {\"name\": \"Dev B\"}}") << QStringList {}
            << "http://b"
            << "k1"
            << "Dev B";
        QTest::newRow("environment overrides files")
            << QByteArray("{\"backend_url\": \"http://a\", \"anon_key\": \"k1\"}")
            << QByteArray("{\"backend_url\": \"http://b\"}")
            << QStringList {"QMC_BACKEND_URL=http://env", "QMC_DEVELOPER_NAME=Dev Env"} << "http://env"
            << "k1"
            << "Dev Env";
        // An empty variable still overrides: the URL from the file becomes empty rather than
        // falling back.
        QTest::newRow("empty variable clears a file value")
            << QByteArray("{\"backend_url\": \"http://a\", \"anon_key\": \"k1\"}") << QByteArray()
            << QStringList {"QMC_BACKEND_URL="} << ""
            << "k1"
            << "";
        QTest::newRow("no files, environment only")
            << QByteArray() << QByteArray() << QStringList {"QMC_BACKEND_URL= http://env ", "QMC_ANON_KEY=k9"}
            << "http://env"
            << "k9"
            << "";
    }

    void laterSourcesWin()
    {
        QFETCH(QByteArray, programFile);
        QFETCH(QByteArray, userFile);
        QFETCH(QStringList, environment);
        // A null QByteArray marks an absent file: its path is built but never written.
        // QByteArray() is null, while QByteArray("") would be written as an empty file.
        const QStringList files {
            programFile.isNull() ? m_dir.filePath("missing1.json") : write("program.json", programFile),
            userFile.isNull() ? m_dir.filePath("missing2.json") : write("user.json", userFile)};
        QProcessEnvironment env;
        for (const QString &entry : environment)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));

        const InstallationSettings settings = InstallationSettingsLoader::load(files, env);
        QTEST(settings.backendUrl, "backendUrl");
        QTEST(settings.anonKey, "anonKey");
        QTEST(settings.developer.name, "developerName");
    }

    // Each key's value is its own variable name in lower case, so a key wired to the wrong field
    // shows up as the wrong name.
    void everyKeyHasItsVariable()
    {
        QProcessEnvironment env;
        for (const auto &key : InstallationSettingsLoader::keys())
            env.insert(key.environmentVariable, key.environmentVariable.toLower());
        // No files at all, so every value comes from the environment.
        const InstallationSettings settings = InstallationSettingsLoader::load({}, env);
        // For example, qmc_admin_email can only come from QMC_ADMIN_EMAIL lower-cased, which
        // proves adminEmail reads that variable.
        QCOMPARE(settings.adminEmail, QStringLiteral("qmc_admin_email"));
        QCOMPARE(settings.notificationActivatorGuid, QStringLiteral("qmc_notification_activator_guid"));
        QCOMPARE(settings.founder.socialUrl, QStringLiteral("qmc_founder_social_url"));
        QCOMPARE(settings.developer.websiteUrl, QStringLiteral("qmc_developer_website_url"));
        QCOMPARE(settings.contact.developerSupportPhone, QStringLiteral("qmc_contact_developer_support_phone"));
    }

    void badFilesNameTheProblem_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        // Truncated JSON, so parsing fails before any key is checked.
        QTest::newRow("not json") << QByteArray("{\"backend_url\": ") << "is not valid JSON";
        QTest::newRow("not an object") << QByteArray("[1, 2]") << "must hold a JSON object";
        QTest::newRow("number for a text") << QByteArray("{\"anon_key\": 5}") << "\"anon_key\" must be a text";
        QTest::newRow("text for a section") << QByteArray("{\"contact\": \"x\"}") << "\"contact\" must be an object";
        // null is not accepted as text, and nested keys are named by a dotted path.
        QTest::newRow("wrong type inside a section")
            << QByteArray("{\"founder\": {\"name\": null}}") << "\"founder.name\" must be a text";
    }

    void badFilesNameTheProblem()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const QString path = write("bad.json", content);
        try {
            // An empty environment, so only the bad file is read.
            InstallationSettingsLoader::load({path}, {});
            QFAIL("no error");
        } catch (const SettingsError &error) {
            const QString text = QString::fromStdString(error.what());
            // The message must contain the file's path as well as the problem.
            QVERIFY2(text.contains(expected) && text.contains(path), qPrintable(text));
        }
    }

    void unknownKeysAreIgnoredWithAWarning()
    {
        const QString path = write("typo.json", "{\"backend_ur1\": \"http://x\", \"anon_key\": \"k\"}");
        // "backend_ur1" is not a known key, so its value is dropped with only a warning, and
        // backendUrl stays empty.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown setting \"backend_ur1\""));
        const InstallationSettings settings = InstallationSettingsLoader::load({path}, {});
        QCOMPARE(settings.backendUrl, QString());
        QCOMPARE(settings.anonKey, QStringLiteral("k"));
    }

    void backendSettingsAreRequired()
    {
        InstallationSettings settings;
        settings.anonKey = QStringLiteral("k");
        // Only the URL is missing. The message must name the variable to set and each settings
        // file path passed in.
        QVERIFY_THROWS_EXCEPTION(SettingsError, InstallationSettingsLoader::requireBackend(settings, {"/etc/x.json"}));
        try {
            InstallationSettingsLoader::requireBackend(settings, {"/etc/x.json"});
        } catch (const SettingsError &error) {
            const QString text = QString::fromStdString(error.what());
            QVERIFY(text.contains("No backend URL is configured") && text.contains("QMC_BACKEND_URL")
                && text.contains("/etc/x.json"));
        }
        settings.backendUrl = QStringLiteral("http://127.0.0.1:1");
        settings.anonKey.clear();
        // Now only the key is empty, which also throws.
        QVERIFY_THROWS_EXCEPTION(SettingsError, InstallationSettingsLoader::requireBackend(settings, {}));
        settings.anonKey = QStringLiteral("k");
        // Returns normally once both values are non-empty.
        InstallationSettingsLoader::requireBackend(settings, {});
    }
};

// No widgets are needed, so a core application is enough.
QTEST_GUILESS_MAIN(TestInstallationSettings)
#include "tst_installation_settings.moc"
