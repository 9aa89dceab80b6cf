// Runs the real qmc_exam_app binary.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestHostProgram : public QObject
{
    Q_OBJECT

private:
    struct Outcome
    {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    // Waits up to 60 seconds and kills a hung child; a crash or a kill reports -1, so it cannot
    // pass as exit code 0 or 1.
    static Outcome run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
    }

private slots:
    void printsItsVersion()
    {
        const Outcome outcome = run(QStringLiteral(QMC_HOST_BIN), {QStringLiteral("--version")});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, QByteArray("1.0.1+2\n"));
    }

    void exitsWithOneWithoutTheAppLibrary()
    {
        QTemporaryDir dir;
        // A lone copy in an empty directory has no app library beside it, because the project is
        // located from the program's own directory.
        const QString copy = dir.filePath(QStringLiteral("qmc_exam_app"));
        QVERIFY(QFile::copy(QStringLiteral(QMC_HOST_BIN), copy));
        // "--self-test" is passed so that a window shown by mistake would print a report and fail
        // the empty-output check.
        const Outcome outcome = run(copy, {QStringLiteral("--self-test")});
        QCOMPARE(outcome.exitCode, 1);
        // No window was shown, so the self-test never reported one.
        QVERIFY(outcome.out.isEmpty());
        QVERIFY2(outcome.err.contains("Cannot load the app library"), outcome.err.constData());
    }

    void showsTheWindowOnTheAppsFirstFrame()
    {
        // This is a build-time flag; without the library the program could only fail.
        if (!QMC_HOST_HAS_APP)
            QSKIP("the app library is not part of this build");
        QTemporaryDir config;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Keep the developer's own settings and session out of the run.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QMC_HOST_BIN), {QStringLiteral("--self-test")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        // Only the last line is parsed, since the app may print other lines before the report.
        const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
        const QJsonObject report = QJsonDocument::fromJson(lines.last()).object();
        QCOMPARE(report.value("title").toString(), QStringLiteral("Quillmoor Classes"));
        QCOMPARE(report.value("visible").toBool(), true);
        QCOMPARE(report.value("x").toInt(), 10);
        QCOMPARE(report.value("y").toInt(), 10);
        // Width and height are those of the outer frame, which create() sizes to HostWindow::size.
        QCOMPARE(report.value("width").toInt(), 1280);
        QCOMPARE(report.value("height").toInt(), 720);
    }
};

// A GUI-less main is enough because the test only starts child processes.
QTEST_GUILESS_MAIN(TestHostProgram)
#include "tst_host_program.moc"
