#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>

// A minimal animated GIF89a encoder: one global palette, LZW-compressed frames, endless loop.
// Qt reads GIF but cannot write it, and the pictures must not depend on outside tools.
class GifWriter
{
public:
    // The palette is built from a few key colours plus the blends between every pair of them, which
    // covers flat artwork with antialiased edges without dithering.
    explicit GifWriter(const QList<QColor> &keyColours, int blendSteps = 5);

    void addFrame(const QImage &frame, int delayMs);
    QByteArray encode() const;
    // The frames as they will look once decoded, to check an encoded file against.
    QList<QImage> expectedFrames() const;

private:
    static QByteArray lzw(const QImage &indexed);

    QList<QRgb> m_palette;
    QList<QImage> m_frames;
    QList<int> m_delays;
};
