#pragma once

#include "auth/caller.h"
#include "core/timestamp.h"
#include "db/stored_row.h"
#include "policy/access_policy.h"
#include "rest/rest_query.h"

#include <boost/json/array.hpp>

#include <optional>
#include <vector>

namespace qmc::server {

class SqliteConnection;
struct TableDef;

// WHERE-clause text and values of a request's filters, over the table by its name.
// Validates every column name and converts every value by the column's type.
SqlFragment filterSql(const TableDef &table, const std::vector<Filter> &filters);

// Reads rows the way the caller may see them: the access policy's row filter and column
// expressions wrap the table, the request's filters, order and range apply on top, and the
// select list (with embedded relations) shapes each row.
class RowReader
{
public:
    RowReader(SqliteConnection &connection, const Caller &caller, const AccessPolicy &policy, SystemTime now);

    struct Result
    {
        boost::json::array rows;
        std::optional<std::int64_t> total;
    };

    Result select(const TableDef &table, const RestQuery &query, bool withCount);
    boost::json::array project(
        const TableDef &table, const std::vector<StoredRow> &rows, const std::vector<SelectItem> &items);
    // Throws 42703 / PGRST200 for names the schema does not know.
    void validateSelect(const TableDef &table, const std::vector<SelectItem> &items) const;

private:
    struct Relation
    {
        const TableDef *target = nullptr;
        std::string localColumn;
        std::string targetColumn;
        bool toMany = false;
    };

    Relation resolveRelation(const TableDef &origin, const SelectItem &item) const;
    SqlFragment visibleSource(const TableDef &table) const;
    std::vector<StoredRow> fetch(const std::string &sql, const std::vector<SqlValue> &binds);
    std::vector<StoredRow> fetchByColumn(
        const TableDef &table, const std::string &column, const std::vector<SqlValue> &values, bool bypassRowFilter);

    SqliteConnection &m_connection;
    const Caller &m_caller;
    const AccessPolicy &m_policy;
    SystemTime m_now;
};

} // namespace qmc::server
