/*
 * Encodes frames as an animated GIF with one fixed 256-colour palette. The constructor builds that
 * palette, addFrame flattens each image onto white and maps it to the palette, and encode writes
 * the header, palette and loop block, then for each frame a graphic control block, an image
 * descriptor and LZW data split into sub-blocks. expectedFrames turns the stored indexed frames
 * back into RGB so a caller can compare them with what a decoder reads.
 */
#include "gif_writer.h"

#include <QHash>
#include <QPainter>

namespace {

void putU16(QByteArray &out, int v)
{
    // Little-endian: 400 gives 0x90 then 0x01.
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// Packs variable-width codes least significant bit first, as GIF requires.
class BitPacker
{
public:
    void put(int code, int width)
    {
        // Codes are at most 12 bits and fewer than 8 bits wait in the accumulator, so it never
        // holds more than 19.
        m_acc |= quint32(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_bytes.append(char(m_acc & 0xff));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    QByteArray finish()
    {
        // Flushes the last partial byte with its unused high bits zero.
        if (m_bits > 0)
            m_bytes.append(char(m_acc & 0xff));
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    quint32 m_acc = 0;
    int m_bits = 0;
};

} // namespace

GifWriter::GifWriter(const QList<QColor> &keyColours, int blendSteps)
{
    for (const QColor &c : keyColours)
        m_palette.append(c.rgb());
    // Each pair gets blendSteps colours strictly between its ends: with 5 steps t runs 1/6 to 5/6.
    // The 9 key colours main passes give 9 + 36 × 5 = 189 entries, padded with black to 256.
    for (qsizetype i = 0; i < keyColours.size(); ++i) {
        for (qsizetype j = i + 1; j < keyColours.size(); ++j) {
            for (int s = 1; s <= blendSteps; ++s) {
                const double t = double(s) / (blendSteps + 1);
                const QColor &a = keyColours[i];
                const QColor &b = keyColours[j];
                m_palette.append(qRgb(int(a.red() + (b.red() - a.red()) * t),
                    int(a.green() + (b.green() - a.green()) * t), int(a.blue() + (b.blue() - a.blue()) * t)));
            }
        }
    }
    Q_ASSERT(m_palette.size() <= 256);
    while (m_palette.size() < 256)
        m_palette.append(qRgb(0, 0, 0));
}

void GifWriter::addFrame(const QImage &frame, int delayMs)
{
    QImage flat(frame.size(), QImage::Format_RGB32);
    // Transparent areas become white because frames are written without transparency.
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, frame);
    }
    // ThresholdDither with AvoidDither maps each pixel to a palette entry without dithering.
    m_frames.append(flat.convertToFormat(QImage::Format_Indexed8, m_palette, Qt::ThresholdDither | Qt::AvoidDither));
    m_delays.append(delayMs);
}

QList<QImage> GifWriter::expectedFrames() const
{
    QList<QImage> frames;
    for (const QImage &frame : m_frames)
        frames.append(frame.convertToFormat(QImage::Format_RGB32));
    return frames;
}

QByteArray GifWriter::lzw(const QImage &indexed)
{
    constexpr int clearCode = 256;
    constexpr int endCode = 257;
    constexpr int maxCodes = 4096;
    BitPacker bits;
    // Keys pack a prefix code of up to 12 bits and the next 8-bit index into one integer.
    QHash<quint32, int> dictionary;
    int codeWidth = 9;
    int nextCode = 258;
    bits.put(clearCode, codeWidth);

    int prefix = -1;
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar *line = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width(); ++x) {
            const int k = line[x];
            if (prefix < 0) {
                prefix = k;
                continue;
            }
            const quint32 key = (quint32(prefix) << 8) | quint32(k);
            const auto found = dictionary.constFind(key);
            if (found != dictionary.constEnd()) {
                prefix = *found;
                continue;
            }
            bits.put(prefix, codeWidth);
            if (nextCode < maxCodes) {
                // For example the width becomes 10 once code 512 has been assigned and nextCode
                // reaches 513.
                dictionary.insert(key, nextCode++);
                // The decoder adds its entry one code later, so widen once it would overflow.
                if (nextCode > (1 << codeWidth) && codeWidth < 12)
                    ++codeWidth;
            } else {
                // With 4096 codes assigned, a clear code at the current width resets both sides,
                // and the current pair is left out of the table.
                bits.put(clearCode, codeWidth);
                dictionary.clear();
                nextCode = 258;
                codeWidth = 9;
            }
            prefix = k;
        }
    }
    // An empty image leaves prefix at -1 and produces only the clear and end codes.
    if (prefix >= 0)
        bits.put(prefix, codeWidth);
    bits.put(endCode, codeWidth);
    return bits.finish();
}

QByteArray GifWriter::encode() const
{
    QByteArray out("GIF89a");
    // The screen size comes from the first frame; with no frames a 1×1 screen with no images is
    // written.
    const QSize size = m_frames.isEmpty() ? QSize(1, 1) : m_frames.first().size();
    putU16(out, size.width());
    putU16(out, size.height());
    out.append(char(0xf7)); // global colour table of 256 entries
    // Background colour index and pixel aspect ratio, both zero.
    out.append(char(0));
    out.append(char(0));
    for (QRgb c : m_palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);

    for (qsizetype i = 0; i < m_frames.size(); ++i) {
        out.append("\x21\xf9\x04\x04", 4); // graphic control: keep the frame, no transparency
        // Delay in hundredths of a second, at least 2: 80 ms gives 8, 15 ms gives 1 raised to 2.
        putU16(out, qMax(2, m_delays[i] / 10));
        // Transparent colour index, unused, then the block terminator.
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2c));
        putU16(out, 0);
        putU16(out, 0);
        putU16(out, size.width());
        putU16(out, size.height());
        // No local colour table, not interlaced.
        out.append(char(0));
        // Minimum code size 8, matching the clear and end codes 256 and 257 used in lzw.
        out.append(char(8));
        const QByteArray data = lzw(m_frames[i]);
        // Sub-blocks of at most 255 bytes, each led by its length: 600 bytes become 255, 255 and
        // 90; a zero-length block then ends the frame.
        for (qsizetype pos = 0; pos < data.size(); pos += 255) {
            const qsizetype n = qMin<qsizetype>(255, data.size() - pos);
            out.append(char(n));
            out.append(data.mid(pos, n));
        }
        out.append(char(0));
    }
    // GIF trailer.
    out.append(char(0x3b));
    return out;
}
