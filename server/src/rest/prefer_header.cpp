/*
 * Splits a Prefer header on commas, trims spaces and tabs from each item and keeps the first
 * occurrence of each key; recognized values set the matching field, and anything else is ignored.
 */
#include "rest/prefer_header.h"

#include <set>

namespace qmc::server {

PreferHeader PreferHeader::parse(std::string_view header)
{
    PreferHeader prefer;
    std::set<std::string> seen;
    while (!header.empty()) {
        auto comma = header.find(',');
        auto item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view {} : header.substr(comma + 1);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.remove_suffix(1);
        // Items without '=' are dropped; the key is not trimmed around '=', so 'return = minimal'
        // gives the key 'return ' and is ignored.
        auto eq = item.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string key(item.substr(0, eq));
        std::string value(item.substr(eq + 1));
        // A duplicate key is skipped even if its first value was unknown: 'return=foo,
        // return=representation' leaves returnMode at minimal.
        if (!seen.insert(key).second)
            continue;
        if (key == "return" && (value == "minimal" || value == "representation" || value == "headers-only"))
            prefer.returnMode = value;
        else if (key == "count" && (value == "exact" || value == "planned" || value == "estimated"))
            prefer.count = true;
        else if (key == "resolution" && (value == "merge-duplicates" || value == "ignore-duplicates"))
            prefer.resolution = value;
        else if (key == "missing")
            prefer.missingDefault = value == "default";
    }
    return prefer;
}

} // namespace qmc::server
