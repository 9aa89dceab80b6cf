#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qmc::server {

// A small RGB raster with a PNG encoder of its own (stored deflate blocks, so no compression
// library is needed). Used to draw the demonstration pictures.
class PngImage
{
public:
    struct Rgb
    {
        std::uint8_t r;
        std::uint8_t g;
        std::uint8_t b;
    };

    PngImage(int width, int height, Rgb fill = {});

    int width() const { return m_width; }
    int height() const { return m_height; }
    Rgb pixel(int x, int y) const;
    void set(int x, int y, Rgb colour);

    void fillRect(int x, int y, int w, int h, Rgb colour);
    void fillCircle(int cx, int cy, int radius, Rgb colour);
    void drawLine(int x0, int y0, int x1, int y1, int thickness, Rgb colour);
    // Top-to-bottom blend between two colours.
    void verticalGradient(Rgb top, Rgb bottom);

    std::string encode() const;

    static std::uint32_t crc32(const std::uint8_t *data, std::size_t size, std::uint32_t crc = 0);

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<Rgb> m_pixels;
};

} // namespace qmc::server
