/*
 * Runs the whole program. An exact "--version" prints the version and returns before any setup.
 * Otherwise the platform joins the console and prepares the thread, then a QApplication, the
 * engine and a HostWindow are built and the event loop runs. With "--self-test", one JSON line
 * describing the window is printed once the window is first shown. The platform object outlives
 * every Qt object, so its thread setup is undone last.
 */
#include "host_program.h"

#include "host_window.h"
#include "platform/platform_integration.h"

#include <engine/engine.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace qmc::host {

namespace {

bool hasFlag(int argc, char **argv, const char *flag)
{
    // Index 0 is the program name and is skipped; the comparison is exact, so "--version=1" does
    // not match.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], flag) == 0)
            return true;
    }
    return false;
}

void printSelfTestReport(const HostWindow &window, const PlatformIntegration &platform)
{
    // Frame geometry includes the title bar and borders, which is the outer rectangle that
    // create() sizes to 1280 by 720.
    const QRect frame = window.frameGeometry();
    const QJsonObject report {
        {"title", window.windowTitle()},
        {"visible", window.isVisible()},
        {"x", frame.x()},
        {"y", frame.y()},
        {"width", frame.width()},
        {"height", frame.height()},
        {"rss_kib", platform.residentMemoryKib()},
    };
    // The report is one compact line, flushed at once, so a parent reading the pipe gets it before
    // the process exits.
    std::fprintf(stdout, "%s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

} // namespace

int runHostProgram(int argc, char **argv)
{
    if (hasFlag(argc, argv, "--version")) {
        std::fprintf(stdout, "%s\n", QMC_HOST_VERSION);
        return 0;
    }
    const bool selfTest = hasFlag(argc, argv, "--self-test");

    std::unique_ptr<PlatformIntegration> platform = PlatformIntegration::create();
    platform->attachConsole();
    platform->initializeThread();

    int exitCode = 1;
    {
        // This block destroys the window, the engine and the application, in that order, before
        // uninitializeThread runs below.
        QApplication application(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("com.quillmoor"));
        QApplication::setApplicationName(QStringLiteral("qmc_exam_app"));
        QApplication::setApplicationVersion(QStringLiteral(QMC_HOST_VERSION));

        engine::Project project = engine::Project::fromProgramDirectory(QApplication::applicationDirPath());
        // On Windows the platform ignores argc and argv and reads the wide command line instead.
        project.entryArguments = platform->entryArguments(argc, argv);
        engine::Engine engine(project);
        HostWindow window(&engine, platform.get());
        if (selfTest) {
            QObject::connect(&window, &HostWindow::shownOnFirstFrame, &window, [&window, &platform] {
                // Posting with a zero timeout lets the emitting slot return, and lets events
                // already queued by the show run, before the report is taken.
                QTimer::singleShot(0, &window, [&window, &platform] {
                    printSelfTestReport(window, *platform);
                    QApplication::exit(0);
                });
            });
        }
        if (window.create()) {
            exitCode = QApplication::exec();
        } else {
            std::fprintf(stderr, "qmc_exam_app: %s\n", qPrintable(window.errorString()));
            exitCode = 1;
        }
    }
    platform->uninitializeThread();
    return exitCode;
}

} // namespace qmc::host
