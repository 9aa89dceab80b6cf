/*
 * Turns a committed row change into the Realtime postgres_changes push payload and formats its
 * commit time. payloadFor puts the new row in record and, for UPDATE and DELETE, an old_record
 * that holds only the primary key columns. subjectRow picks the row that filters and read checks
 * look at.
 */
#include "realtime/change_event.h"

#include <cstdio>
#include <ctime>

namespace qmc::server {

std::string ChangeEvent::formatCommitTimestamp(std::chrono::system_clock::time_point time)
{
    // Flooring to milliseconds and then to seconds leaves the sub-second part, 0 to 999, as their
    // difference.
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(time);
    const auto seconds = std::chrono::floor<std::chrono::seconds>(millis);
    const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    std::tm tm {};
    // gmtime_r converts to UTC, which the trailing Z in the format requires.
    gmtime_r(&t, &tm);
    char out[64];
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
        tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>((millis - seconds).count()));
    return out;
}

const boost::json::object &ChangeEvent::subjectRow() const
{
    // A static empty object gives a valid reference when the event carries neither row.
    static const boost::json::object empty;
    if (record)
        return *record;
    return oldRecord ? *oldRecord : empty;
}

boost::json::object ChangeEvent::payloadFor(const std::vector<std::int64_t> &ids) const
{
    boost::json::object data {
        {"schema", schema},
        {"table", table},
        {"commit_timestamp", formatCommitTimestamp(commitTime)},
        {"type", type},
        {"columns", columns},
        {"errors", nullptr},
    };
    // Only events that carry a new row get record. DELETE events have none.
    if (record)
        data["record"] = *record;
    if (type != "INSERT") {
        // Clients find the row to update or drop by its key, so the key must be present even when
        // the feed delivered no old row.
        boost::json::object key;
        // Each key column comes from the old row when present, otherwise from the new row. A
        // column found in neither is left out of old_record.
        for (const auto &column : primaryKey) {
            if (oldRecord && oldRecord->contains(column))
                key[column] = oldRecord->at(column);
            else if (record && record->contains(column))
                key[column] = record->at(column);
        }
        data["old_record"] = std::move(key);
    }
    boost::json::array idArray;
    for (const auto id : ids)
        idArray.push_back(id);
    // The result is {"ids": [...], "data": {...}}, with ids listing the subscriber's matching
    // bindings.
    return {{"ids", std::move(idArray)}, {"data", std::move(data)}};
}

} // namespace qmc::server
