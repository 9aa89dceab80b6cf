// Time from process start to the first shown frame, and resident memory at that moment, of
// `qmc_exam_app --self-test` (the splash page) against a minimal Qt Widgets window measured in
// the same run. Prints medians and their ratios.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// One run's result: the wall time from start() until the report line arrived, and the resident
// size the child printed.
struct Sample
{
    double milliseconds = 0;
    double residentKib = 0;
};

// Starts the program with the given environment and reads its standard output until a chunk
// holding a newline and "rss_kib" has arrived, so the time stops at the report rather than at
// process exit. Each wait allows 30 s, and if output stops the last text read is parsed anyway.
// Returns nothing, after printing the child's stderr, when the last line is not a JSON object with
// rss_kib.
std::optional<Sample> measure(const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray line;
    while (process.waitForReadyRead(30000)) {
        line += process.readAllStandardOutput();
        const qsizetype end = line.lastIndexOf('\n');
        if (end >= 0 && line.contains("rss_kib"))
            break;
    }
    // Taken before waitForFinished, so the child's shutdown is not counted.
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    process.waitForFinished(30000);
    // Only the last line counts, so earlier output from the child is skipped.
    const QList<QByteArray> lines = line.trimmed().split('\n');
    const QJsonObject report = QJsonDocument::fromJson(lines.last()).object();
    if (!report.contains(QStringLiteral("rss_kib"))) {
        std::fprintf(
            stderr, "%s gave no report: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return std::nullopt;
    }
    return Sample {elapsed, report.value(QStringLiteral("rss_kib")).toDouble()};
}

// Upper middle of the sorted copy: 9 values give the fifth, and [1,2,3,4] gives 3. Empty input
// gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The first argument sets the number of measured rounds. A value below 1 or non-numeric text
    // (atoi gives 0) becomes 1, and the default is 9.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a display the children render offscreen, so the bench also runs headless.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A clean user: no stored session or theme, settings from the environment only.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    // A QMC_BACKEND_URL from the caller wins; otherwise this fixed local address is given.
    if (!env.contains(QStringLiteral("QMC_BACKEND_URL")))
        env.insert(QStringLiteral("QMC_BACKEND_URL"), QStringLiteral("http://127.0.0.1:9"));

    std::vector<double> baseTime, baseMemory, appTime, appMemory;
    // Interleaved, so that both see the same disk cache and machine load; one warm-up each.
    for (int round = -1; round < rounds; ++round) {
        // Both program paths are macros that must expand to string literals, since QStringLiteral
        // takes them.
        const auto base = measure(QStringLiteral(QMC_MINIMAL_WINDOW_BIN), {}, env);
        const auto app = measure(QStringLiteral(QMC_HOST_BIN), {QStringLiteral("--self-test")}, env);
        // Any failed measurement, the warm-up included, ends the bench with exit code 1.
        if (!base || !app)
            return 1;
        // Round -1 is the warm-up pair, whose results are dropped.
        if (round < 0)
            continue;
        baseTime.push_back(base->milliseconds);
        baseMemory.push_back(base->residentKib);
        appTime.push_back(app->milliseconds);
        appMemory.push_back(app->residentKib);
    }

    const double bt = median(baseTime), bm = median(baseMemory), at = median(appTime), am = median(appMemory);
    std::printf("start-up to first frame, median of %d runs (platform %s)\n", rounds,
        qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("default"))));
    std::printf("  minimal Qt Widgets window  %8.1f ms  %8.0f KiB resident\n", bt, bm);
    std::printf("  qmc_exam_app splash page   %8.1f ms  %8.0f KiB resident\n", at, am);
    // App medians divided by baseline medians; for example, 300 ms against 150 ms prints 2.00x.
    std::printf(
        "  ratio                      %8.2fx    %8.2fx   (targets: time <= 2x, memory <= 1.5x)\n", at / bt, am / bm);
    return 0;
}
