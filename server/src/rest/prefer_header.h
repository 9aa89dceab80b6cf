#pragma once

#include <string>
#include <string_view>

namespace qmc::server {

// The preferences of a `Prefer` header ("return=representation, count=exact"): the first
// occurrence of each wins, white space around items is ignored, unknown ones are skipped.
struct PreferHeader
{
    std::string returnMode = "minimal"; // minimal | representation | headers-only
    bool count = false;
    std::string resolution; // merge-duplicates | ignore-duplicates
    bool missingDefault = false;

    static PreferHeader parse(std::string_view header);
};

} // namespace qmc::server
