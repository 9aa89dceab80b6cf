#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace qmc::server {

// A value bound to or read from SQLite. Every value of a request reaches SQL as one of these.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

inline bool isNull(const SqlValue &value)
{
    return std::holds_alternative<std::monostate>(value);
}

} // namespace qmc::server
