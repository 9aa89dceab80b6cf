/*
 * Builds and runs the SQLite reads behind a REST select. The request's filters become a WHERE
 * fragment with bound values. The table itself is wrapped in a subquery that applies the access
 * policy's row filter and column expressions and exposes rowid as "__rowid"; ordering always ends
 * on that rowid, so pages come out in a stable order. Select items are checked against the schema
 * before any query runs. Embedded relations are resolved through foreign keys, loaded with one
 * batched IN query per relation for all parent rows, and joined back to their parents by the key's
 * text.
 */
#include "rest/row_reader.h"

#include "db/schema_catalog.h"
#include "db/sqlite_connection.h"
#include "http/api_error.h"
#include "rest/row_codec.h"

#include <map>
#include <set>

namespace qmc::server {
namespace {

// Largest number of values bound into one IN list; bigger key sets are split into several queries
// of at most 500 values each.
constexpr std::size_t kInChunk = 500;

// Quotes an identifier for SQL; callers pass names that have been looked up in the schema.
std::string quoted(const std::string &identifier)
{
    return "\"" + identifier + "\"";
}

// Finds a column by name, throwing RestUndefinedColumn when the table has no such column.
const ColumnDef &requireColumn(const TableDef &table, const std::string &name)
{
    const auto *column = table.column(name);
    if (!column)
        throw ApiError(ApiErrorKind::RestUndefinedColumn, "column " + table.name + "." + name + " does not exist");
    return *column;
}

// Turns the PostgREST wildcard into SQL's, so "ab*c*" becomes "ab%c%". Any % or _ already in the
// value keeps its SQL meaning.
std::string likePattern(const std::string &value)
{
    std::string pattern = value;
    for (auto &c : pattern) {
        if (c == '*')
            c = '%';
    }
    return pattern;
}

// Each term orders on the wrapped table's column. When nulls placement is unset it follows
// PostgreSQL: nulls first for descending, last for ascending. "__rowid" always closes the list as
// a tie-breaker, so with no terms the clause is just ORDER BY "__rowid".
std::string orderSql(const TableDef &table, const std::vector<OrderTerm> &order)
{
    std::string sql = " ORDER BY ";
    for (const auto &term : order) {
        requireColumn(table, term.column);
        bool nullsFirst = term.nullsFirst.value_or(term.descending);
        sql += quoted(table.name) + "." + quoted(term.column) + (term.descending ? " DESC" : " ASC")
            + (nullsFirst ? " NULLS FIRST, " : " NULLS LAST, ");
    }
    return sql + "\"__rowid\"";
}

SqlValue keyValue(const SqlValue &value)
{
    return value;
}

} // namespace

// Starts from "1" so that every condition can be appended after " AND "; an empty filter list
// gives WHERE 1. For a table t, the filters age=gt.18 and not.name=is.null produce 1 AND
// ("t"."age" > ?) AND NOT ("t"."name" IS NULL), with 18 bound after conversion by the column's
// type.
SqlFragment filterSql(const TableDef &table, const std::vector<Filter> &filters)
{
    SqlFragment where {"1", {}};
    for (const auto &filter : filters) {
        const auto &column = requireColumn(table, filter.column);
        std::string target = quoted(table.name) + "." + quoted(column.name);
        std::string condition;
        switch (filter.op) {
        case FilterOp::Eq:
        case FilterOp::Neq:
        case FilterOp::Gt:
        case FilterOp::Gte:
        case FilterOp::Lt:
        case FilterOp::Lte: {
            static const std::map<FilterOp, const char *> kSql = {{FilterOp::Eq, " = ?"}, {FilterOp::Neq, " <> ?"},
                {FilterOp::Gt, " > ?"}, {FilterOp::Gte, " >= ?"}, {FilterOp::Lt, " < ?"}, {FilterOp::Lte, " <= ?"}};
            // Comparison values are converted by the column's type, so a malformed integer raises
            // invalid syntax before any SQL runs.
            condition = target + kSql.at(filter.op);
            where.binds.push_back(storedFromText(column, filter.value));
            break;
        }
        case FilterOp::Like:
            condition = target + " LIKE ?";
            where.binds.push_back(likePattern(filter.value));
            break;
        case FilterOp::Ilike:
            // Matches case-insensitively by lowering both the column and the pattern.
            condition = "LOWER(" + target + ") LIKE LOWER(?)";
            where.binds.push_back(likePattern(filter.value));
            break;
        case FilterOp::In:
            // An empty in-list matches nothing. The condition becomes the constant 0 rather than
            // the malformed "IN ()".
            if (filter.list.empty()) {
                condition = "0";
                break;
            }
            condition = target + " IN (";
            for (std::size_t i = 0; i < filter.list.size(); ++i) {
                condition += i ? ", ?" : "?";
                where.binds.push_back(storedFromText(column, filter.list[i]));
            }
            condition += ")";
            break;
        case FilterOp::Is:
            // "null" and "unknown" both test IS NULL. "true" compares with 1, the stored form of
            // booleans, and any other value compares with 0.
            if (filter.value == "null" || filter.value == "unknown")
                condition = target + " IS NULL";
            else if (filter.value == "not_null")
                condition = target + " IS NOT NULL";
            else
                condition = target + (filter.value == "true" ? " IS 1" : " IS 0");
            break;
        }
        where.sql += filter.negated ? " AND NOT (" + condition + ")" : " AND (" + condition + ")";
    }
    return where;
}

RowReader::RowReader(SqliteConnection &connection, const Caller &caller, const AccessPolicy &policy, SystemTime now)
    : m_connection(connection), m_caller(caller), m_policy(policy), m_now(now)
{ }

// Builds the subquery for the caller's view of the table. Each column is replaced by the policy's
// expression, aliased back to the column name, and the row filter limits which rows appear. The
// subquery takes the table's own name, so outer filters and ordering can qualify columns with it.
// Binds are appended in placeholder order: column expressions first, then the row filter.
SqlFragment RowReader::visibleSource(const TableDef &table) const
{
    SqlFragment source {"(SELECT " + quoted(table.name) + ".rowid AS \"__rowid\"", {}};
    for (const auto &column : table.columns) {
        auto expression = m_policy.columnExpression(m_caller, table, column, m_now);
        source.sql += ", " + expression.sql + " AS " + quoted(column.name);
        source.binds.insert(source.binds.end(), expression.binds.begin(), expression.binds.end());
    }
    auto filter = m_policy.rowFilter(m_caller, table, TableOperation::Select);
    source.sql += " FROM " + quoted(table.name) + " WHERE " + filter.sql + ") AS " + quoted(table.name);
    source.binds.insert(source.binds.end(), filter.binds.begin(), filter.binds.end());
    return source;
}

// Runs a statement prepared through the connection and maps each result row by column name,
// leaving out the internal "__rowid". The statement is reset on success and on failure, so it is
// ready for its next use.
std::vector<StoredRow> RowReader::fetch(const std::string &sql, const std::vector<SqlValue> &binds)
{
    auto &statement = m_connection.prepare(sql);
    statement.bindAll(binds);
    std::vector<StoredRow> rows;
    int count = statement.columnCount();
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(statement.columnName(i));
    try {
        while (statement.step()) {
            StoredRow row;
            for (int i = 0; i < count; ++i) {
                if (names[i] != "__rowid")
                    row.emplace(names[i], statement.column(i));
            }
            rows.push_back(std::move(row));
        }
    } catch (...) {
        statement.reset();
        throw;
    }
    statement.reset();
    return rows;
}

// Validates the select list, then joins the policy binds and the filter binds in placeholder
// order. The count query uses the same FROM and WHERE but no ordering or range, so total is the
// number of matches before limit and offset.
RowReader::Result RowReader::select(const TableDef &table, const RestQuery &query, bool withCount)
{
    validateSelect(table, query.select);
    auto source = visibleSource(table);
    auto where = filterSql(table, query.filters);
    std::vector<SqlValue> binds = source.binds;
    binds.insert(binds.end(), where.binds.begin(), where.binds.end());

    Result result;
    std::string from = " FROM " + source.sql + " WHERE " + where.sql;
    if (withCount) {
        auto rows = m_connection.query("SELECT COUNT(*)" + from, binds);
        result.total = std::get<std::int64_t>(rows.at(0).at(0));
    }
    std::string sql = "SELECT *" + from + orderSql(table, query.order);
    // SQLite accepts OFFSET only after LIMIT, so an offset on its own is sent with LIMIT -1, which
    // means no limit. For example, offset=20 binds -1 and 20.
    if (query.limit || query.offset) {
        sql += " LIMIT ? OFFSET ?";
        binds.push_back(query.limit ? SqlValue {*query.limit} : SqlValue {std::int64_t {-1}});
        binds.push_back(query.offset.value_or(0));
    }
    auto rows = fetch(sql, binds);
    result.rows = project(table, rows, query.select);
    return result;
}

// Recurses into embedded children against the related table, so an unknown name anywhere in the
// tree fails before any query runs.
void RowReader::validateSelect(const TableDef &table, const std::vector<SelectItem> &items) const
{
    for (const auto &item : items) {
        if (item.star)
            continue;
        if (item.embed) {
            auto relation = resolveRelation(table, item);
            validateSelect(*relation.target, item.children);
        } else {
            requireColumn(table, item.name);
        }
    }
}

// Resolves in this order. With a hint, item.name must be a table and the hint a foreign-key column
// of the origin that points at it. Without a hint, a name that is a foreign-key column of the
// origin follows that key. Otherwise the name must be a table, matched first by exactly one key
// from origin to target (to-one) and then by exactly one key from target back to origin (to-many).
RowReader::Relation RowReader::resolveRelation(const TableDef &origin, const SelectItem &item) const
{
    const auto &catalog = SchemaCatalog::instance();
    auto notFound = [&]() {
        return ApiError(ApiErrorKind::RestRelationNotFound,
            "Could not find a relationship between '" + origin.name + "' and '" + item.name + "' in the schema cache",
            "Searched for a foreign key relationship between '" + origin.name + "' and '" + item.name
                + "' in the schema 'public', but no matches were found.",
            std::nullopt);
    };
    if (!item.hint.empty()) {
        const auto *target = catalog.table(item.name);
        const auto *key = origin.foreignKeyOn(item.hint);
        if (!target || !key || key->targetTable != target->name)
            throw notFound();
        // Hinted keys and keys named by their column always give a to-one relation.
        return {target, key->column, key->targetColumn, false};
    }
    if (const auto *key = origin.foreignKeyOn(item.name))
        return {catalog.table(key->targetTable), key->column, key->targetColumn, false};
    const auto *target = catalog.table(item.name);
    if (!target)
        throw notFound();
    std::vector<const ForeignKey *> toTarget;
    for (const auto &key : origin.foreignKeys) {
        if (key.targetTable == target->name)
            toTarget.push_back(&key);
    }
    if (toTarget.size() == 1)
        return {target, toTarget[0]->column, toTarget[0]->targetColumn, false};
    std::vector<const ForeignKey *> fromTarget;
    for (const auto &key : target->foreignKeys) {
        if (key.targetTable == origin.name)
            fromTarget.push_back(&key);
    }
    // For a reverse key, where the target column x references the origin column y, the local
    // column is y and the rows are joined on the target's x.
    if (toTarget.empty() && fromTarget.size() == 1)
        return {target, fromTarget[0]->targetColumn, fromTarget[0]->column, true};
    // Two or more candidate keys in either direction give the 300 PGRST201 ambiguity error.
    // Reaching the final throw means no key matched at all.
    if (toTarget.size() + fromTarget.size() > 1) {
        ApiError ambiguous(ApiErrorKind::RestRelationNotFound,
            "Could not embed because more than one relationship was found for '" + origin.name + "' and '" + item.name
                + "'",
            std::nullopt, "Try changing '" + item.name + "' to one of its foreign key columns.");
        ambiguous.status = 300;
        ambiguous.code = "PGRST201";
        throw ambiguous;
    }
    throw notFound();
}

// Loads the target rows whose column is in values, in chunks of kInChunk, so 1200 values make
// three queries of 500, 500 and 200 and an empty list makes none. With bypassRowFilter the raw
// table is read without policy expressions or row filter; otherwise rows come through
// visibleSource. Rows are in rowid order within each chunk.
std::vector<StoredRow> RowReader::fetchByColumn(
    const TableDef &table, const std::string &column, const std::vector<SqlValue> &values, bool bypassRowFilter)
{
    std::vector<StoredRow> rows;
    for (std::size_t start = 0; start < values.size(); start += kInChunk) {
        auto end = std::min(values.size(), start + kInChunk);
        SqlFragment source = bypassRowFilter
            ? SqlFragment {"(SELECT rowid AS \"__rowid\", * FROM " + quoted(table.name) + ") AS " + quoted(table.name),
                {}}
            : visibleSource(table);
        std::string sql
            = "SELECT * FROM " + source.sql + " WHERE " + quoted(table.name) + "." + quoted(column) + " IN (";
        auto binds = source.binds;
        for (auto i = start; i < end; ++i) {
            sql += i == start ? "?" : ", ?";
            binds.push_back(values[i]);
        }
        sql += ") ORDER BY \"__rowid\"";
        auto chunk = fetch(sql, binds);
        rows.insert(rows.end(), std::make_move_iterator(chunk.begin()), std::make_move_iterator(chunk.end()));
    }
    return rows;
}

boost::json::array RowReader::project(
    const TableDef &table, const std::vector<StoredRow> &rows, const std::vector<SelectItem> &items)
{
    // An empty select list behaves as "*".
    static const std::vector<SelectItem> kStar = {SelectItem {{}, {}, {}, true, false, {}}};
    const auto &list = items.empty() ? kStar : items;

    // Embedded relations are loaded once per relation for all rows.
    std::vector<std::map<std::string, boost::json::value>> embedded(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto &item = list[i];
        if (!item.embed)
            continue;
        auto relation = resolveRelation(table, item);
        // Keys are the text of each parent's local column. Empty text and duplicates are skipped,
        // so each distinct key is bound once.
        std::vector<SqlValue> keys;
        std::set<std::string> seen;
        for (const auto &row : rows) {
            auto value = storedText(row, relation.localColumn);
            if (!value.empty() && seen.insert(value).second)
                keys.push_back(keyValue(value));
        }
        // Only to-one embeds may bypass the row filter, and only when the policy allows it for
        // this caller and target. Rows read that way are then reshaped by projectEmbedded.
        bool bypass = !relation.toMany && m_policy.embedsBypassRowFilter(m_caller, *relation.target);
        auto targets = fetchByColumn(*relation.target, relation.targetColumn, keys, bypass);
        if (bypass) {
            for (auto &target : targets)
                target = m_policy.projectEmbedded(m_caller, *relation.target, std::move(target));
        }
        // Children are projected recursively in the same order as targets, so projected[t] belongs
        // to targets[t].
        auto projected = project(*relation.target, targets, item.children);
        auto &byKey = embedded[i];
        for (std::size_t t = 0; t < targets.size(); ++t) {
            auto key = storedText(targets[t], relation.targetColumn);
            // To-many relations gather an array of rows per key. To-one relations keep the first
            // row per key, since emplace ignores later rows with the same key.
            if (relation.toMany) {
                auto &slot = byKey[key];
                if (!slot.is_array())
                    slot = boost::json::array {};
                slot.as_array().push_back(projected[t]);
            } else {
                byKey.emplace(key, projected[t]);
            }
        }
    }

    boost::json::array out;
    out.reserve(rows.size());
    for (const auto &row : rows) {
        boost::json::object object;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto &item = list[i];
            // "*" outputs every table column the row holds, under its own name. A later item with
            // the same output name overwrites an earlier one.
            if (item.star) {
                for (const auto &column : table.columns) {
                    if (auto it = row.find(column.name); it != row.end())
                        object[column.name] = renderValue(column, it->second);
                }
            } else if (item.embed) {
                // The relation is resolved again for each row. A parent with no match gets an
                // empty array for to-many and null for to-one.
                auto relation = resolveRelation(table, item);
                auto key = storedText(row, relation.localColumn);
                auto found = embedded[i].find(key);
                const auto &name = item.alias.empty() ? item.name : item.alias;
                if (found != embedded[i].end())
                    object[name] = found->second;
                else
                    object[name] = relation.toMany ? boost::json::value(boost::json::array {}) : nullptr;
            } else {
                // A plain column is output under its alias when one is given; a column the row
                // does not hold is left out.
                const auto &column = requireColumn(table, item.name);
                if (auto it = row.find(column.name); it != row.end())
                    object[item.alias.empty() ? item.name : item.alias] = renderValue(column, it->second);
            }
        }
        out.push_back(std::move(object));
    }
    return out;
}

} // namespace qmc::server
