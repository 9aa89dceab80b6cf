#pragma once

#include "db/sql_value.h"

#include <map>
#include <string>

namespace qmc::server {

// A row as stored: column name → value.
using StoredRow = std::map<std::string, SqlValue>;

inline std::string storedText(const StoredRow &row, const std::string &column)
{
    auto it = row.find(column);
    if (it == row.end())
        return {};
    if (auto *text = std::get_if<std::string>(&it->second))
        return *text;
    return {};
}

} // namespace qmc::server
