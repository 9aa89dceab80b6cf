#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qmc::server {

// One committed row change as subscribers see it. Rows are already rendered as the REST replies
// render them, so a streamed list sorts the same whichever way a row arrived.
struct ChangeEvent
{
    std::string schema = "public";
    std::string table;
    std::string type; // INSERT, UPDATE or DELETE
    std::optional<boost::json::object> record; // INSERT, UPDATE
    std::optional<boost::json::object> oldRecord; // UPDATE, DELETE
    std::vector<std::string> primaryKey = {"id"};
    boost::json::array columns; // [{"name","type"}] in column order
    std::chrono::system_clock::time_point commitTime;

    // "2024-05-01T10:00:00.123Z": UTC with milliseconds, as Realtime sends it.
    static std::string formatCommitTimestamp(std::chrono::system_clock::time_point time);

    // The postgres_changes push payload for a subscriber whose matching binding ids are given.
    // old_record carries the primary key only, as for a table under row-level security.
    boost::json::object payloadFor(const std::vector<std::int64_t> &ids) const;

    // The row a binding filter and the read policy look at: the new row, or the old one for DELETE.
    const boost::json::object &subjectRow() const;
};

} // namespace qmc::server
