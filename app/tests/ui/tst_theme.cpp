/*
 * Tests the theme data, the palette and style sheet built from it, the stored theme mode behind
 * themeControllerProvider, and the fonts. initTestCase sends settings to an INI file in a
 * temporary directory, and init clears it, so every container starts from only what the test
 * stores. The controller loads the stored mode after construction, which is why tests poll
 * hasValue before reading. setThemeMode writes through QSettings, and one test breaks that path to
 * turn the write into an error state. Tests that change the shared ThemeApplier restore the light
 * theme.
 */
#include "core/state/provider_container.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/theme/theme_controller.h"
#include "core/ui/icons.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace qmc;

class ThemeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Creating the temporary directory can fail, and without it the settings redirect below
        // would point nowhere.
        QVERIFY(m_settingsDir.isValid());
        // INI as the default format plus a user-scope path under the temporary directory keeps
        // QSettings() away from the real user settings.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
        // Organization and application names make up the settings file name, so they are set
        // before any QSettings() is created.
        QCoreApplication::setOrganizationName(QStringLiteral("qmc-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_theme"));
    }

    // Clearing before each test means the "missing" row really finds no stored key.
    void init() { QSettings().clear(); }

    void brandColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("page");
        QTest::addColumn<QColor>("surface");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("card");
        // Only the neutral colours differ between the two rows; the brand colours are checked as
        // constants in the test.
        QTest::newRow("light") << false << QColor(Qt::white) << QColor(Qt::white) << QColor(0x1F2937)
                               << QColor(Qt::white) << QColor(Qt::white);
        QTest::newRow("dark") << true << QColor(0x111827) << QColor(0x1F2937) << QColor(Qt::white) << QColor(0x374151)
                              << QColor(0x1F2937);
    }

    void brandColours()
    {
        QFETCH(bool, dark);
        const ThemeData &theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
        QCOMPARE(theme.dark, dark);
        QCOMPARE(theme.primary, QColor(0x1E3A8A));
        QCOMPARE(theme.secondary, QColor(0xF97316));
        QCOMPARE(theme.buttonBackground, QColor(0xF97316));
        QCOMPARE(theme.buttonText, QColor(Qt::white));
        QCOMPARE(theme.focusBorder, QColor(0x1E3A8A));
        QFETCH(QColor, page);
        QFETCH(QColor, surface);
        QFETCH(QColor, text);
        QFETCH(QColor, fill);
        QFETCH(QColor, card);
        QCOMPARE(theme.pageBackground, page);
        QCOMPARE(theme.surface, surface);
        QCOMPARE(theme.text, text);
        QCOMPARE(theme.appBarText, text);
        QCOMPARE(theme.inputFill, fill);
        QCOMPARE(theme.cardBackground, card);
        QCOMPARE(theme.radius, 16);
        // inputHint carries 70% opacity, compared within 0.01 because a float alpha is not stored
        // exactly.
        QVERIFY(qAbs(theme.inputHint.alphaF() - 0.7f) < 0.01f);

        // What widgets actually draw with: the palette and the style sheet made from the theme.
        const QPalette palette = theme.palette();
        QCOMPARE(palette.color(QPalette::Window), page);
        QCOMPARE(palette.color(QPalette::WindowText), text);
        const QString sheet = AppStyleSheet::build(theme);
        // The sheet must hold these literal declarations, in lowercase hex as QColor::name()
        // writes it.
        QVERIFY(sheet.contains(QStringLiteral("background-color: #f97316")));
        QVERIFY(sheet.contains(QStringLiteral("border: 2px solid #1e3a8a")));
        // page.name() gives lowercase #rrggbb, for example #111827 in the dark row.
        QVERIFY(sheet.contains(page.name()));
        QVERIFY2(!sheet.contains(QLatin1Char('@')), "every placeholder of the style sheet is filled in");
    }

    void modeTexts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<ThemeMode>("mode");
        // Text is matched exactly: "Dark " with a capital and a trailing space falls back to
        // Light, as does no stored value.
        QTest::newRow("dark") << "dark" << ThemeMode::Dark;
        QTest::newRow("system") << "system" << ThemeMode::System;
        QTest::newRow("light") << "light" << ThemeMode::Light;
        QTest::newRow("missing") << QString() << ThemeMode::Light;
        QTest::newRow("other text") << "Dark " << ThemeMode::Light;
    }

    void modeTexts()
    {
        QFETCH(QString, stored);
        QFETCH(ThemeMode, mode);
        // A null entry leaves the key unset, which is not the same as storing an empty string.
        if (!stored.isNull())
            QSettings().setValue(QStringLiteral("theme_mode"), stored);
        ProviderContainer container;
        // The value arrives after the container is built, so the read is polled until it has one.
        QTRY_VERIFY(container.read(themeControllerProvider).hasValue());
        QCOMPARE(*container.read(themeControllerProvider).value(), mode);
    }

    void setModeIsStoredAndRestored()
    {
        {
            ProviderContainer container;
            QObject owner;
            // A listener owned by owner subscribes for this scope; its callback is empty because
            // only the stored result matters.
            container.listen(&owner, themeControllerProvider, [](const auto &, const auto &) {});
            QTRY_VERIFY(container.read(themeControllerProvider).hasValue());
            container.notifier(themeControllerProvider)->setThemeMode(ThemeMode::Dark);
            QCOMPARE(*container.read(themeControllerProvider).value(), ThemeMode::Dark);
            // The new mode is readable right after setThemeMode, with no loading state in between.
            QVERIFY(!container.read(themeControllerProvider).isLoading());
            // The last mode set before the container is destroyed is the one that must be
            // persisted.
            container.notifier(themeControllerProvider)->setThemeMode(ThemeMode::System);
        }
        QCOMPARE(QSettings().value(QStringLiteral("theme_mode")).toString(), QStringLiteral("system"));
        // A new container reading the same settings acts as a restart.
        ProviderContainer restarted;
        QTRY_VERIFY(restarted.read(themeControllerProvider).hasValue());
        QCOMPARE(*restarted.read(themeControllerProvider).value(), ThemeMode::System);
    }

    void storingFailureBecomesError()
    {
        // A settings path below a plain file cannot be created, even by root.
        QTemporaryDir broken;
        // A plain file named "file" makes the later path ".../file/sub" need a directory under a
        // file, which the filesystem refuses.
        QFile blocker(broken.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ProviderContainer container;
        QObject owner;
        container.listen(&owner, themeControllerProvider, [](const auto &, const auto &) {});
        QTRY_VERIFY(container.read(themeControllerProvider).hasValue());
        // The broken path is used only around the write and is restored at once, so the read below
        // and later tests use the good directory.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocker.fileName() + QStringLiteral("/sub"));
        container.notifier(themeControllerProvider)->setThemeMode(ThemeMode::Dark);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
        const auto state = container.read(themeControllerProvider);
        QVERIFY(state.hasError());
        QVERIFY(state.error().contains(QStringLiteral("settings store")));
        // The previous choice stays visible as the fallback.
        QCOMPARE(state.valueOr(ThemeMode::Dark), ThemeMode::Light);
    }

    void systemModeFollowsTheDesktop()
    {
        // System mode reads QMC_SYSTEM_THEME: "dark" gives the dark theme and "light" the light
        // one.
        qputenv("QMC_SYSTEM_THEME", "dark");
        QVERIFY(AppTheme::forMode(ThemeMode::System).dark);
        qputenv("QMC_SYSTEM_THEME", "light");
        QVERIFY(!AppTheme::forMode(ThemeMode::System).dark);
        // Once it is unset, the explicit Dark and Light modes must still pick their own themes.
        qunsetenv("QMC_SYSTEM_THEME");
        QVERIFY(AppTheme::forMode(ThemeMode::Dark).dark);
        QVERIFY(!AppTheme::forMode(ThemeMode::Light).dark);
    }

    void applyingCrossFadesShownWindows()
    {
        ThemeApplier::instance().apply(AppTheme::lightTheme(), false);
        QWidget window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Applied without the false argument used elsewhere; here a label named themeCrossFade is
        // added to the shown window until the fade ends.
        ThemeApplier::instance().apply(AppTheme::darkTheme());
        // The application palette and the already shown window change at once, before the fade
        // finishes.
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0x111827));
        QCOMPARE(window.palette().color(QPalette::Window), QColor(0x111827));
        QVERIFY(window.findChild<QLabel *>(QStringLiteral("themeCrossFade")));
        QTRY_VERIFY(!window.findChild<QLabel *>(QStringLiteral("themeCrossFade")));
        ThemeApplier::instance().apply(AppTheme::lightTheme(), false);
    }

    void fontsAndIconLigatures()
    {
        // load must succeed before the family checks. QFontInfo reports the font actually matched,
        // so a family that failed to load would not pass.
        QVERIFY(AppFonts::load());
        QVERIFY(AppFonts::textFamily().startsWith(QStringLiteral("Outfit")));
        QCOMPARE(QFontInfo(AppFonts::text(14)).family(), AppFonts::textFamily());
        QCOMPARE(QFontInfo(AppFonts::text(14, QFont::Bold)).weight(), int(QFont::Bold));
        // A name that is not turned into one glyph would be many letters wide.
        const QFontMetricsF metrics(Icons::font(24));
        // At size 24 one ligature glyph stays within 30 units, while a name drawn letter by letter
        // would be far wider.
        for (const char *name : {"error_outline", "wifi_off", "visibility", "visibility_off", "broken_image"})
            QVERIFY2(metrics.horizontalAdvance(Icons::glyph(QLatin1String(name))) <= 30, name);
    }

private:
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"
