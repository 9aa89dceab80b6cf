#pragma once

#include <string>

namespace qmc::server {

// The demonstration's files, drawn by our own code: question diagrams and banners as PNG, the
// study notes as PDF.
class DemoPictures
{
public:
    static std::string triangleDiagram();
    static std::string moleculeDiagram();
    static std::string banner(int variant);
    static std::string studyNotes();
};

} // namespace qmc::server
