/*
 * Runs Engine against a small test app library. A successful run passes the project's arguments to
 * the library entry, shows its widget and answers on its method channel. A missing library, a
 * library without the entry, or a nonzero entry status makes run() fail with a matching
 * errorString and leaves no root widget. A last check covers where Project::fromProgramDirectory
 * looks for the library.
 */
#include <engine/content_view.h>
#include <engine/engine.h>
#include <engine/method_channel.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using engine::Engine;
using engine::Project;

class TestEngine : public QObject
{
    Q_OBJECT

private:
    static Project testProject(QByteArrayList arguments)
    {
        // QMC_TEST_APP_DIR serves both as the data directory and as the folder holding
        // qmc_engine_test_app.
        const QString data = QStringLiteral(QMC_TEST_APP_DIR);
        return {data, data + QStringLiteral("/qmc_engine_test_app"), std::move(arguments)};
    }

private slots:
    void runsTheAppEntryWithItsArguments()
    {
        Engine engine(testProject({"--flag", "w\xc3\xa4rt"}));
        QSignalSpy first(engine.view(), &engine::ContentView::firstFrameRendered);
        QVERIFY2(engine.run(), qPrintable(engine.errorString()));
        auto *label = engine.view()->findChild<QLabel *>(QStringLiteral("testAppLabel"));
        QVERIFY(label);
        // The entry joins its arguments with spaces and decodes them as UTF-8, so the two-byte
        // sequence in the second argument must come back as "ä".
        QCOMPARE(label->text(), QStringLiteral("--flag wärt"));

        engine.view()->requestFrame();
        // Only one first-frame signal is counted, although both run() and this request may produce
        // frames.
        QCOMPARE(first.count(), 1);

        std::optional<engine::MethodResult> reply;
        engine::MethodChannel(QStringLiteral("test/app"), engine.messenger())
            .invokeMethod(QStringLiteral("ping"), {}, [&](const engine::MethodResult &r) { reply = r; });
        // The channel call is answered asynchronously, so the test spins the event loop until the
        // reply arrives.
        QTRY_VERIFY(reply.has_value());
        QCOMPARE(reply->value, QVariant(QStringLiteral("pong")));
    }

    void failuresAreReported_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("missing library") << QStringLiteral("/nonexistent/data/qmc_app") << QByteArrayList {}
                                         << QStringLiteral("Cannot load");
        QTest::newRow("library without entry")
            << QStringLiteral(QMC_ENGINE_LIB_FILE) << QByteArrayList {} << QStringLiteral("has no entry");
        // An empty library keeps the test library, whose entry returns 3 when given "--fail".
        QTest::newRow("entry fails") << QString() << QByteArrayList {"--fail"} << QStringLiteral("status 3");
    }

    void failuresAreReported()
    {
        QFETCH(QString, library);
        QFETCH(QByteArrayList, arguments);
        QFETCH(QString, errorPart);
        Project project = testProject(arguments);
        if (!library.isEmpty())
            project.appLibraryPath = library;
        Engine engine(project);
        QVERIFY(!engine.run());
        QVERIFY2(engine.errorString().contains(errorPart), qPrintable(engine.errorString()));
        // A failed run must leave the view without a root widget.
        QVERIFY(!engine.view()->rootWidget());
    }

    void projectLooksInTheDataFolder()
    {
        const Project project = Project::fromProgramDirectory(QStringLiteral("/opt/qmc"));
        QCOMPARE(project.dataDirectory, QStringLiteral("/opt/qmc/data"));
        // The library path is the data folder plus "qmc_app".
        QCOMPARE(project.appLibraryPath, QStringLiteral("/opt/qmc/data/qmc_app"));
    }
};

QTEST_MAIN(TestEngine)
#include "tst_engine.moc"
