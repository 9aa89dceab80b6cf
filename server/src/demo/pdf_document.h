#pragma once

#include <string>
#include <vector>

namespace qmc::server {

// A plain PDF 1.4 writer for text documents: A4 pages of lines in the standard Helvetica fonts,
// with a correct cross-reference table. Enough for the demonstration study material.
class PdfDocument
{
public:
    struct Line
    {
        std::string text;
        int size = 12;
        bool bold = false;
        int gapBefore = 6; // points of extra space above the line
    };

    void addPage(std::vector<Line> lines);
    std::string render() const;

    // Escapes a text for a PDF string literal; characters outside Latin-1 become '?'.
    static std::string escape(const std::string &text);

private:
    std::vector<std::vector<Line>> m_pages;
};

} // namespace qmc::server
