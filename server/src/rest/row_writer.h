#pragma once

#include "auth/caller.h"
#include "core/timestamp.h"
#include "db/stored_row.h"
#include "rest/rest_query.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <vector>

namespace qmc::server {

class AccessPolicy;
class WriteTransaction;
struct TableDef;

enum class ConflictResolution { None, MergeDuplicates, IgnoreDuplicates };

struct InsertOptions
{
    std::optional<std::vector<std::string>> columns; // the `columns` parameter
    bool missingAsDefault = false; // Prefer: missing=default
    std::vector<std::string> onConflict; // upsert target; empty: the primary key
    ConflictResolution resolution = ConflictResolution::None;
};

// Inserts, upserts, updates and deletes inside one write transaction, row by row: the access
// policy checks every row before the first is stored, then exam integrity derives its columns,
// constraints are checked with PostgreSQL's messages, and every change is recorded for the
// change feed. Throws ApiError; the caller's transaction then stores nothing.
class RowWriter
{
public:
    RowWriter(WriteTransaction &transaction, const Caller &caller, const AccessPolicy &policy, SystemTime now);

    struct Result
    {
        std::vector<StoredRow> rows; // as stored after the write (deleted rows: as they were)
        int inserted = 0;
    };

    Result insert(const TableDef &table, const boost::json::array &payload, const InsertOptions &options);
    Result update(const TableDef &table, const boost::json::object &patch, const std::vector<Filter> &filters);
    Result remove(const TableDef &table, const std::vector<Filter> &filters);

private:
    StoredRow withDefaults(const TableDef &table) const;
    void checkConstraints(const TableDef &table, const StoredRow &row, std::optional<std::int64_t> selfRowid);
    std::int64_t store(const TableDef &table, const StoredRow &row, std::optional<std::int64_t> rowid);
    StoredRow readBack(const TableDef &table, std::int64_t rowid);
    std::vector<std::pair<std::int64_t, StoredRow>> candidates(
        const TableDef &table, const std::string &predicate, const std::vector<SqlValue> &binds);
    boost::json::object toJson(const TableDef &table, const StoredRow &row) const;
    void record(const TableDef &table, int type, const StoredRow *oldRow, const StoredRow *newRow);

    WriteTransaction &m_transaction;
    const Caller &m_caller;
    const AccessPolicy &m_policy;
    SystemTime m_now;
};

} // namespace qmc::server
