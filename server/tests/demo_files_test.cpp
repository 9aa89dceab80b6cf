#include "demo/demo_pictures.h"
#include "demo/pdf_document.h"
#include "demo/png_image.h"

#include <gtest/gtest.h>

#include <regex>

using namespace qmc::server;

namespace {

std::uint32_t u32(const std::string &data, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at])) << 24
        | static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 1])) << 16
        | static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 2])) << 8
        | static_cast<unsigned char>(data[at + 3]);
}

// Walks the chunks, checks every CRC and inflates the stored blocks back into scanlines.
std::string scanlinesOf(const std::string &png, int &width, int &height)
{
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    std::string zlib;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = u32(png, at);
        const std::string type = png.substr(at + 4, 4);
        const std::string body = png.substr(at + 8, length);
        const auto *typed = reinterpret_cast<const std::uint8_t *>(png.data() + at + 4);
        EXPECT_EQ(u32(png, at + 8 + length), PngImage::crc32(typed, length + 4)) << type;
        if (type == "IHDR") {
            width = static_cast<int>(u32(body, 0));
            height = static_cast<int>(u32(body, 4));
        } else if (type == "IDAT") {
            zlib += body;
        }
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    std::string raw;
    std::size_t pos = 2;
    bool last = false;
    while (!last && pos + 5 <= zlib.size()) {
        last = zlib[pos] & 1;
        const std::size_t len
            = static_cast<unsigned char>(zlib[pos + 1]) | static_cast<unsigned char>(zlib[pos + 2]) << 8;
        raw += zlib.substr(pos + 5, len);
        pos += 5 + len;
    }
    EXPECT_TRUE(last);
    return raw;
}

TEST(PngImage, Crc32MatchesTheStandardCheckValue)
{
    const std::string text = "123456789";
    EXPECT_EQ(PngImage::crc32(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()), 0xcbf43926u);
}

TEST(PngImage, EncodesPixelsThatDecodeBack)
{
    PngImage image(300, 250, {1, 2, 3}); // > 64 KiB of scanlines: several stored blocks
    image.set(299, 249, {200, 100, 50});
    int width = 0;
    int height = 0;
    const std::string raw = scanlinesOf(image.encode(), width, height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 250);
    ASSERT_EQ(raw.size(), 250u * (1 + 300 * 3));
    EXPECT_EQ(raw.substr(0, 4), std::string("\0\1\2\3", 4));
    EXPECT_EQ(raw.substr(raw.size() - 3), "\xc8\x64\x32");
}

TEST(PdfDocument, CrossReferenceOffsetsPointAtTheirObjects)
{
    for (const std::string &pdf : {DemoPictures::studyNotes(), [] {
                                       PdfDocument doc;
                                       doc.addPage({{"Brackets (and) back\\slash \xe2\x82\xb9 rupee"}});
                                       return doc.render();
                                   }()}) {
        ASSERT_TRUE(pdf.starts_with("%PDF-1.4"));
        ASSERT_TRUE(pdf.ends_with("%%EOF\n"));
        const auto startxref = pdf.rfind("startxref\n");
        const std::size_t xref = std::stoul(pdf.substr(startxref + 10));
        ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
        std::smatch count;
        const std::string table = pdf.substr(xref);
        ASSERT_TRUE(std::regex_search(table, count, std::regex("xref\n0 (\\d+)\n")));
        const int objects = std::stoi(count[1]);
        for (int n = 1; n < objects; ++n) {
            const std::size_t entry = xref + count[0].length() + 20 * n;
            const std::size_t offset = std::stoul(pdf.substr(entry, 10));
            EXPECT_EQ(pdf.compare(offset, std::to_string(n).size() + 6, std::to_string(n) + " 0 obj"), 0) << n;
        }
    }
    EXPECT_EQ(PdfDocument::escape("a(b)c\\ \xe2\x82\xb9"), "a\\(b\\)c\\\\ ?");
}

} // namespace
