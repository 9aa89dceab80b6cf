/*
 * Generates the app's logo PNG and three animated GIFs into the directory named by the first
 * argument or a default one. Each GIF is read back and compared frame by frame with what was
 * drawn, and the program exits with 1 on the first failure.
 */
#include "gif_writer.h"
#include "picture_painter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <cstdio>
#include <functional>

namespace {

bool writeGif(const QString &path, const std::function<QImage(double)> &draw, int frames, int delayMs,
    const QList<QColor> &keyColours)
{
    GifWriter writer(keyColours);
    // Phases run from 0 to (frames - 1) / frames and never reach 1, so the loop does not show its
    // first picture twice: 24 frames give 0, 1/24 up to 23/24.
    for (int i = 0; i < frames; ++i)
        writer.addFrame(draw(double(i) / frames), delayMs);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(writer.encode()) < 0)
        return false;
    file.close();
    // Read it back so that an encoder fault shows here and not in the app.
    const QList<QImage> expected = writer.expectedFrames();
    QImageReader reader(path);
    int decoded = 0;
    while (reader.canRead()) {
        const QImage frame = reader.read();
        // decoded >= expected.size() catches extra frames; the final count check catches missing
        // ones.
        if (frame.isNull() || decoded >= expected.size()
            || frame.convertToFormat(QImage::Format_RGB32) != expected[decoded]) {
            std::fprintf(stderr, "%s: frame %d does not decode to what was drawn\n", qPrintable(path), decoded);
            return false;
        }
        ++decoded;
    }
    return decoded == frames;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("app/assets/images");
    QDir().mkpath(out);

    // White plus the colours PicturePainter paints with, so its flat areas land exactly on palette
    // entries.
    const QList<QColor> palette {Qt::white, QColor(0x1E3A8A), QColor(0x3B5BC4), QColor(0xDBE4F7), QColor(0xF97316),
        QColor(0xFED7AA), QColor(0x9CA3AF), QColor(0xE5E7EB), QColor(0xDC2626)};
    bool ok = PicturePainter::logo(512).save(out + QStringLiteral("/IMG.png"));
    // Chained with && so the remaining pictures are skipped after the first failure.
    ok = ok && writeGif(out + QStringLiteral("/Nothing.gif"), PicturePainter::emptyBox, 24, 80, palette);
    ok = ok && writeGif(out + QStringLiteral("/200w.gif"), PicturePainter::offline, 16, 120, palette);
    ok = ok && writeGif(out + QStringLiteral("/NOEXAMS.gif"), PicturePainter::noExams, 24, 80, palette);
    std::fprintf(
        ok ? stdout : stderr, ok ? "pictures written to %s\n" : "writing pictures to %s failed\n", qPrintable(out));
    return ok ? 0 : 1;
}
