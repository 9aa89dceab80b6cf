#pragma once

#include "auth/caller.h"
#include "core/timestamp.h"
#include "db/sql_value.h"
#include "db/stored_row.h"

#include <boost/json/object.hpp>

#include <string>
#include <vector>

namespace qmc::server {

class SqliteConnection;
struct ColumnDef;
struct TableDef;

struct SqlFragment
{
    std::string sql;
    std::vector<SqlValue> binds;
};

enum class TableOperation { Select, Insert, Update, Delete };

// The server's row-level security. Per table and role it says which rows a caller sees or may
// target (an SQL predicate over the table's own columns, the table referred to by its name),
// how a column reads for the caller (the answer key stays hidden from students until they
// submit), and whether a written row is acceptable (refusals throw 42501 like PostgREST).
class AccessPolicy
{
public:
    SqlFragment rowFilter(const Caller &caller, const TableDef &table, TableOperation operation) const;
    SqlFragment columnExpression(
        const Caller &caller, const TableDef &table, const ColumnDef &column, SystemTime now) const;

    // `row` is the complete new row (defaults applied, values normalised).
    void checkInsert(const Caller &caller, const TableDef &table, const boost::json::object &row,
        SqliteConnection &connection, SystemTime now) const;
    void checkUpdate(const Caller &caller, const TableDef &table, const boost::json::object &oldRow,
        const boost::json::object &newRow) const;

    // A row of `table` embedded in a reply about another table. Embedded student profiles
    // bypass the row filter (leaderboards name the students), but another student's profile
    // shows only its id and name. Returns false when the row filter applies as usual.
    bool embedsBypassRowFilter(const Caller &caller, const TableDef &table) const;
    StoredRow projectEmbedded(const Caller &caller, const TableDef &table, StoredRow row) const;

    // For realtime delivery: may `caller` read this row of `table` (as committed)?
    bool canRead(const Caller &caller, const std::string &table, const boost::json::object &row,
        SqliteConnection &connection) const;
};

} // namespace qmc::server
