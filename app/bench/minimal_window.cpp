// The baseline of the start-up benchmark: the smallest Qt Widgets program that shows a window of
// the app's size with one line of text. It reports like `qmc_exam_app --self-test` does, once
// its window has been shown, and exits.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

static long long residentKib()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() < 2 ? -1 : fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) / 1024;
}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Quillmoor Classes"));
    window.setAlignment(Qt::AlignCenter);
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    QTimer::singleShot(0, &window, [] {
        std::printf("{\"rss_kib\":%lld}\n", residentKib());
        std::fflush(stdout);
        QApplication::exit(0);
    });
    return QApplication::exec();
}
