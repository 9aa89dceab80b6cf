#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qmc::server {

using SystemTime = std::chrono::sys_time<std::chrono::microseconds>;

// Instants are stored and returned the way PostgreSQL renders timestamptz in JSON
// ("2024-04-30T08:00:00.5+00:00"). That text sorts in time order, so SQL comparisons work on it.
std::string formatPgInstant(SystemTime time);

// Auth (GoTrue) renders instants in Go's RFC 3339 form with a "Z".
std::string formatRfc3339(SystemTime time);

// Parses ISO-8601 date-times with an optional fraction and an optional zone ("Z", "+05:30",
// "+0530"); a value without zone is taken as UTC, as PostgreSQL does with its UTC time zone.
std::optional<SystemTime> parseIsoInstant(std::string_view text);

SystemTime nowUtc();
std::int64_t unixSeconds(SystemTime time);

} // namespace qmc::server
