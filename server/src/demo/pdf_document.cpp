/*
 * Collects pages of text lines and writes them as a minimal PDF 1.4 file with fixed object
 * numbers, two Helvetica fonts and a byte-exact cross-reference table. addPage only stores lines.
 * render numbers the objects, builds each page's content stream, then concatenates the objects
 * while recording their byte offsets for the xref table and trailer. Lines are placed top to
 * bottom exactly as given, with no wrapping and no overflow onto a new page.
 */
#include "demo/pdf_document.h"

#include <cstdio>
#include <sstream>

namespace qmc::server {
namespace {

// A4 in points; text starts kMargin in from the left edge and down from the top edge.
constexpr int kPageWidth = 595;
constexpr int kPageHeight = 842;
constexpr int kMargin = 56;

} // namespace

void PdfDocument::addPage(std::vector<Line> lines)
{
    m_pages.push_back(std::move(lines));
}

std::string PdfDocument::escape(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Parentheses and backslash delimit PDF string literals, so they get a backslash prefix;
        // control characters below 0x20 become spaces.
        if (c == '(' || c == ')' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x80) {
            out.push_back(c < 0x20 ? ' ' : static_cast<char>(c));
        } else {
            // Skip the rest of a UTF-8 sequence; the standard fonts have no glyphs for it here.
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xc0) == 0x80)
                ++i;
            out.push_back('?');
        }
    }
    return out;
}

std::string PdfDocument::render() const
{
    // Numbering is fixed: 1 is the catalog, 2 the page tree, 3 and 4 the fonts, then page p is 5 +
    // 2p and its content stream 6 + 2p; two pages give objects 5 to 8. The push order below must
    // match.
    std::vector<std::string> objects; // object n is objects[n - 1]
    const int fontRegular = 3;
    const int fontBold = 4;
    const int firstPage = 5;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (std::size_t p = 0; p < m_pages.size(); ++p)
        kids += std::to_string(firstPage + 2 * p) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(m_pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    for (std::size_t p = 0; p < m_pages.size(); ++p) {
        std::ostringstream content;
        // Each line first moves down by its size plus gap, so the baseline starts at 786 and a
        // first line of size 10 with no gap sits at 776.
        int y = kPageHeight - kMargin;
        for (const Line &line : m_pages[p]) {
            y -= line.size + line.gapBefore;
            content << "BT /F" << (line.bold ? 2 : 1) << ' ' << line.size << " Tf " << kMargin << ' ' << y << " Td ("
                    << escape(line.text) << ") Tj ET\n";
        }
        // Page number in 9-point regular type near the bottom centre, at x 287 and y 28.
        content << "BT /F1 9 Tf " << kPageWidth / 2 - 10 << ' ' << kMargin / 2 << " Td (" << p + 1 << ") Tj ET\n";
        const std::string stream = content.str();
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kPageWidth) + " "
            + std::to_string(kPageHeight) + "] /Resources << /Font << /F1 " + std::to_string(fontRegular) + " 0 R /F2 "
            + std::to_string(fontBold) + " 0 R >> >> /Contents " + std::to_string(firstPage + 2 * p + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream");
    }

    std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Each offset is taken before the object is appended, so it is the byte where "n 0 obj"
        // begins, as the xref needs.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // Entry 0 is the required free entry, so the table and /Size count one more than the objects.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (const std::size_t offset : offsets) {
        // The ten-digit offset, generation and flag make each entry exactly 20 bytes including the
        // space and newline, the fixed width xref entries use.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace qmc::server
