/*
 * Holds a row-major RGB pixel buffer, offers drawing primitives built on fillRect and set that
 * clip to the image, and encodes the result as a PNG without a compression library. encode turns
 * rows into scanlines, wraps them in a zlib stream of stored deflate blocks, and writes the IHDR,
 * IDAT and IEND chunks, each with a length and a CRC-32. Pixel (x, y) lives at index y * width +
 * x.
 */
#include "demo/png_image.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace qmc::server {
namespace {

// Big-endian, the byte order PNG uses for lengths, sizes and CRCs.
void putU32(std::string &out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

void chunk(std::string &out, const char *type, const std::string &data)
{
    putU32(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the four-byte type and the data but not the length, as PNG defines it; type
    // must point to at least four characters.
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    putU32(out, PngImage::crc32(reinterpret_cast<const std::uint8_t *>(typed.data()), typed.size()));
}

// A zlib stream of uncompressed ("stored") deflate blocks of at most 65535 bytes each.
std::string zlibStored(const std::string &raw)
{
    std::string out = "\x78\x01";
    std::size_t offset = 0;
    do {
        // A 320 by 240 image gives 240 * 961 = 230640 raw bytes: three full blocks and a last one
        // of 34035. Empty input still yields one final zero-length block, because the loop runs at
        // least once.
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - offset);
        const bool last = offset + length == raw.size();
        // A header byte of 1 marks the final stored block and 0 a non-final one; LEN and its ones'
        // complement follow, both little-endian.
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<char>(length & 0xff));
        out.push_back(static_cast<char>(length >> 8));
        out.push_back(static_cast<char>(~length & 0xff));
        out.push_back(static_cast<char>((~length >> 8) & 0xff));
        out.append(raw, offset, length);
        offset += length;
    } while (offset < raw.size());
    // Adler-32 of the uncompressed bytes, which zlib puts after the deflate data, written
    // big-endian.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putU32(out, (b << 16) | a);
    return out;
}

} // namespace

PngImage::PngImage(int width, int height, Rgb fill)
    : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width) * height, fill)
{ }

PngImage::Rgb PngImage::pixel(int x, int y) const
{
    // Precondition: 0 <= x < width and 0 <= y < height; unlike set, nothing here clips.
    return m_pixels[static_cast<std::size_t>(y) * m_width + x];
}

void PngImage::set(int x, int y, Rgb colour)
{
    // Points outside the image are dropped, which lets circles and lines run off the edges.
    if (x >= 0 && y >= 0 && x < m_width && y < m_height)
        m_pixels[static_cast<std::size_t>(y) * m_width + x] = colour;
}

void PngImage::fillRect(int x, int y, int w, int h, Rgb colour)
{
    // Clamps the rectangle to the image; a zero or negative width or height draws nothing.
    for (int j = std::max(0, y); j < std::min(m_height, y + h); ++j) {
        for (int i = std::max(0, x); i < std::min(m_width, x + w); ++i)
            m_pixels[static_cast<std::size_t>(j) * m_width + i] = colour;
    }
}

void PngImage::fillCircle(int cx, int cy, int radius, Rgb colour)
{
    // Scans the bounding square, 2r + 1 pixels on a side, and keeps points within the radius; set
    // discards any that fall outside the image.
    for (int j = cy - radius; j <= cy + radius; ++j) {
        for (int i = cx - radius; i <= cx + radius; ++i) {
            if ((i - cx) * (i - cx) + (j - cy) * (j - cy) <= radius * radius)
                set(i, j, colour);
        }
    }
}

void PngImage::drawLine(int x0, int y0, int x1, int y1, int thickness, Rgb colour)
{
    // Steps along the longer axis so consecutive points touch. From (60,200) to (260,200) that is
    // 200 steps, each stamping a square of side thickness around the point (x - 2 to x + 1 for
    // thickness 4). Equal endpoints give a single stamp.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int s = 0; s <= steps; ++s) {
        const int x = steps ? x0 + (x1 - x0) * s / steps : x0;
        const int y = steps ? y0 + (y1 - y0) * s / steps : y0;
        fillRect(x - thickness / 2, y - thickness / 2, thickness, thickness, colour);
    }
}

void PngImage::verticalGradient(Rgb top, Rgb bottom)
{
    for (int y = 0; y < m_height; ++y) {
        const auto mix = [&](std::uint8_t a, std::uint8_t b) {
            // The difference is taken in int, so a darker bottom colour also works: blending 63 to
            // 121 over 240 rows, row 120 gives 63 + 58 * 120 / 239 = 92. The max keeps a one-row
            // image from dividing by zero.
            return static_cast<std::uint8_t>(a + (b - a) * y / std::max(1, m_height - 1));
        };
        fillRect(0, y, m_width, 1, {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b)});
    }
}

std::uint32_t PngImage::crc32(const std::uint8_t *data, std::size_t size, std::uint32_t crc)
{
    // The lookup table is built once, on the first call, as a function-local static.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Inverting before and after means the default crc of 0 starts a fresh CRC-32, and a previous
    // result can be passed back in to continue it.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

std::string PngImage::encode() const
{
    std::string raw;
    // Each row is one filter byte plus three bytes per pixel.
    raw.reserve(static_cast<std::size_t>(m_height) * (1 + 3 * m_width));
    for (int y = 0; y < m_height; ++y) {
        raw.push_back(0); // filter: none
        for (int x = 0; x < m_width; ++x) {
            const Rgb p = pixel(x, y);
            raw.push_back(static_cast<char>(p.r));
            raw.push_back(static_cast<char>(p.g));
            raw.push_back(static_cast<char>(p.b));
        }
    }
    std::string header;
    putU32(header, static_cast<std::uint32_t>(m_width));
    putU32(header, static_cast<std::uint32_t>(m_height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, deflate, no filter method, no interlace

    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlibStored(raw));
    chunk(png, "IEND", "");
    return png;
}

} // namespace qmc::server
