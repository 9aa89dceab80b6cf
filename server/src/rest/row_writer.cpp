/*
 * Carries out REST inserts, upserts, updates and deletes inside one write transaction. Each
 * operation first finds or builds every affected row and checks them all against the access
 * policy; only then does it write. For each row it runs the exam integrity hook, checks not-null,
 * foreign-key and unique rules by query, stores the row by rowid, reads it back, runs the
 * after-change hook and records a change on the transaction. Rows are addressed by SQLite rowid
 * throughout, and responses are built from rows read back after writing.
 */
#include "rest/row_writer.h"

#include "core/random.h"
#include "db/database.h"
#include "db/schema_catalog.h"
#include "http/api_error.h"
#include "integrity/exam_integrity.h"
#include "policy/access_policy.h"
#include "rest/row_codec.h"
#include "rest/row_reader.h"

#include <set>

namespace qmc::server {
namespace {

// Quotes an identifier; the names passed in come from the table definitions.
std::string quoted(const std::string &identifier)
{
    return "\"" + identifier + "\"";
}

// Text form of a value for constraint messages. Null prints as "null", and doubles go through
// std::to_string, so 1.5 prints as "1.500000".
std::string displayValue(const SqlValue &value)
{
    if (auto *text = std::get_if<std::string>(&value))
        return *text;
    if (auto *integer = std::get_if<std::int64_t>(&value))
        return std::to_string(*integer);
    if (auto *real = std::get_if<double>(&value))
        return std::to_string(*real);
    return "null";
}

// Joins the parts with the separator between them: {"a","b"} with ", " gives "a, b", and an empty
// list gives "".
std::string joined(const std::vector<std::string> &parts, const std::string &separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? separator : "") + parts[i];
    return out;
}

// Throws for a payload key or columns entry that the table does not have.
[[noreturn]] void unknownPayloadColumn(const TableDef &table, const std::string &name)
{
    throw ApiError(ApiErrorKind::RestPayloadColumn,
        "Could not find the '" + name + "' column of '" + table.name + "' in the schema cache");
}

} // namespace

RowWriter::RowWriter(WriteTransaction &transaction, const Caller &caller, const AccessPolicy &policy, SystemTime now)
    : m_transaction(transaction), m_caller(caller), m_policy(policy), m_now(now)
{ }

// Builds a row holding every column at its declared default; a column with no default stays null.
// Payload values are laid over this row afterwards.
StoredRow RowWriter::withDefaults(const TableDef &table) const
{
    StoredRow row;
    for (const auto &column : table.columns) {
        SqlValue value;
        switch (column.defaultValue) {
        case ColumnDefault::None:
            break;
        case ColumnDefault::Uuid:
            value = randomUuid();
            break;
        case ColumnDefault::Now: {
            auto stamp = formatPgInstant(m_now);
            // Wall-clock columns get the server's UTC time without a zone, as PostgreSQL's now()::timestamp.
            value = column.type == ColumnType::LocalTimestamp ? stamp.substr(0, stamp.size() - 6) : stamp;
            break;
        }
        case ColumnDefault::False:
            value = std::int64_t {0};
            break;
        case ColumnDefault::True:
            value = std::int64_t {1};
            break;
        case ColumnDefault::StudentRole:
            value = std::string("student");
            break;
        }
        row[column.name] = value;
    }
    return row;
}

// Renders only the columns the row holds, in the table's column order.
boost::json::object RowWriter::toJson(const TableDef &table, const StoredRow &row) const
{
    boost::json::object object;
    for (const auto &column : table.columns) {
        if (auto it = row.find(column.name); it != row.end())
            object[column.name] = renderValue(column, it->second);
    }
    return object;
}

// Builds a change with JSON images of the old and new rows and hands it to the transaction.
// Inserts pass no old row and deletes pass no new row.
void RowWriter::record(const TableDef &table, int type, const StoredRow *oldRow, const StoredRow *newRow)
{
    RowChange change;
    change.table = table.name;
    change.type = static_cast<ChangeType>(type);
    if (newRow)
        change.newRow = toJson(table, *newRow);
    if (oldRow)
        change.oldRow = toJson(table, *oldRow);
    m_transaction.recordChange(std::move(change));
}

// Checks the row by query before it is written. Columns are read with at(), so the row must hold
// every table column, as rows from withDefaults or readBack do.
void RowWriter::checkConstraints(const TableDef &table, const StoredRow &row, std::optional<std::int64_t> selfRowid)
{
    auto &connection = m_transaction.connection();
    for (const auto &column : table.columns) {
        if (column.notNull && isNull(row.at(column.name)))
            throw ApiError(ApiErrorKind::RestNotNullViolation,
                "null value in column \"" + column.name + "\" of relation \"" + table.name
                    + "\" violates not-null constraint");
    }
    // A non-null foreign-key value must equal the target column of some existing row. Nulls are
    // exempt.
    for (const auto &key : table.foreignKeys) {
        const auto &value = row.at(key.column);
        if (isNull(value))
            continue;
        if (connection
                .query(
                    "SELECT 1 FROM " + quoted(key.targetTable) + " WHERE " + quoted(key.targetColumn) + " = ?", {value})
                .empty())
            throw ApiError(ApiErrorKind::RestForeignKeyViolation,
                "insert or update on table \"" + table.name + "\" violates foreign key constraint \"" + table.name + "_"
                    + key.column + "_fkey\"",
                "Key (" + key.column + ")=(" + displayValue(value) + ") is not present in table \"" + key.targetTable
                    + "\".");
    }
    // The id column is always checked as the primary key, together with each declared unique key.
    // A key with any null part is skipped, as in PostgreSQL, where nulls never clash.
    std::vector<std::vector<std::string>> keys = {{"id"}};
    keys.insert(keys.end(), table.uniqueKeys.begin(), table.uniqueKeys.end());
    for (const auto &key : keys) {
        std::string sql = "SELECT 1 FROM " + quoted(table.name) + " WHERE ";
        std::vector<SqlValue> binds;
        std::vector<std::string> values;
        bool hasNull = false;
        for (std::size_t i = 0; i < key.size(); ++i) {
            const auto &value = row.at(key[i]);
            hasNull = hasNull || isNull(value);
            sql += (i ? " AND " : "") + quoted(key[i]) + " = ?";
            binds.push_back(value);
            values.push_back(displayValue(value));
        }
        if (hasNull)
            continue;
        // On update the row's own stored copy is excluded, so keys left unchanged do not clash
        // with themselves.
        if (selfRowid) {
            sql += " AND rowid <> ?";
            binds.push_back(*selfRowid);
        }
        if (!connection.query(sql, binds).empty()) {
            // Constraint names follow PostgreSQL's defaults: table_pkey for id, and
            // table_col1_col2_key for any other key.
            auto name = key == std::vector<std::string> {"id"} ? table.name + "_pkey"
                                                               : table.name + "_" + joined(key, "_") + "_key";
            throw ApiError(ApiErrorKind::RestUniqueViolation,
                "duplicate key value violates unique constraint \"" + name + "\"",
                "Key (" + joined(key, ", ") + ")=(" + joined(values, ", ") + ") already exists.");
        }
    }
}

// With a rowid, an UPDATE overwrites every column and the same rowid is returned. Without one, an
// INSERT writes every column and the new rowid comes from last_insert_rowid on the same
// connection.
std::int64_t RowWriter::store(const TableDef &table, const StoredRow &row, std::optional<std::int64_t> rowid)
{
    auto &connection = m_transaction.connection();
    std::vector<SqlValue> binds;
    std::string sql;
    if (rowid) {
        sql = "UPDATE " + quoted(table.name) + " SET ";
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            sql += (i ? ", " : "") + quoted(table.columns[i].name) + " = ?";
            binds.push_back(row.at(table.columns[i].name));
        }
        sql += " WHERE rowid = ?";
        binds.push_back(*rowid);
        connection.query(sql, binds);
        return *rowid;
    }
    std::string names, marks;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        names += (i ? ", " : "") + quoted(table.columns[i].name);
        marks += i ? ", ?" : "?";
        binds.push_back(row.at(table.columns[i].name));
    }
    connection.query("INSERT INTO " + quoted(table.name) + " (" + names + ") VALUES (" + marks + ")", binds);
    return std::get<std::int64_t>(connection.query("SELECT last_insert_rowid()").at(0).at(0));
}

// Reads one raw row by rowid, with every column under its name. A rowid that matches nothing
// yields an empty row.
StoredRow RowWriter::readBack(const TableDef &table, std::int64_t rowid)
{
    auto &statement = m_transaction.connection().prepare("SELECT * FROM " + quoted(table.name) + " WHERE rowid = ?");
    statement.bind(1, rowid);
    StoredRow row;
    if (statement.step()) {
        for (int i = 0; i < statement.columnCount(); ++i)
            row[statement.columnName(i)] = statement.column(i);
    }
    statement.reset();
    return row;
}

// Collects the rowid and the full stored row for each row matching the predicate, in rowid order;
// the predicate's placeholders are filled from binds.
std::vector<std::pair<std::int64_t, StoredRow>> RowWriter::candidates(
    const TableDef &table, const std::string &predicate, const std::vector<SqlValue> &binds)
{
    auto rows = m_transaction.connection().query(
        "SELECT rowid FROM " + quoted(table.name) + " WHERE " + predicate + " ORDER BY rowid", binds);
    std::vector<std::pair<std::int64_t, StoredRow>> found;
    for (const auto &row : rows) {
        auto rowid = std::get<std::int64_t>(row[0]);
        found.emplace_back(rowid, readBack(table, rowid));
    }
    return found;
}

// Works in three passes: plan every payload row, authorise every planned row, then write. A policy
// failure in the second pass therefore leaves nothing written.
RowWriter::Result RowWriter::insert(
    const TableDef &table, const boost::json::array &payload, const InsertOptions &options)
{
    // The column set is the columns option when given. Otherwise it is the union of keys over all
    // payload objects, in first-seen order: [{"a":1},{"b":2}] gives a, b, and the first object's b
    // becomes null unless missingAsDefault is set.
    std::vector<std::string> columns;
    if (options.columns) {
        for (const auto &name : *options.columns) {
            if (!table.column(name))
                unknownPayloadColumn(table, name);
            columns.push_back(name);
        }
    } else {
        std::set<std::string> seen;
        for (const auto &element : payload) {
            if (!element.is_object())
                throw ApiError(ApiErrorKind::RestInvalidBody, "All object keys must match");
            for (const auto &member : element.as_object()) {
                std::string name(member.key());
                if (!table.column(name))
                    unknownPayloadColumn(table, name);
                if (seen.insert(name).second)
                    columns.push_back(name);
            }
        }
    }

    // Upserts conflict on id unless on_conflict names other columns, which together must form a
    // declared unique key.
    std::vector<std::string> target = options.onConflict.empty() ? std::vector<std::string> {"id"} : options.onConflict;
    bool upsert = options.resolution != ConflictResolution::None;
    if (upsert) {
        for (const auto &name : target) {
            if (!table.column(name))
                throw ApiError(
                    ApiErrorKind::RestUndefinedColumn, "column " + table.name + "." + name + " does not exist");
        }
        if (!table.isUniqueKey(target))
            throw ApiError(ApiErrorKind::RestNoConflictTarget,
                "there is no unique or exclusion constraint matching the ON CONFLICT specification");
    }

    struct Planned
    {
        StoredRow row;
        std::optional<std::pair<std::int64_t, StoredRow>> existing;
        bool skip = false;
    };
    std::vector<Planned> plan;
    auto &connection = m_transaction.connection();
    for (const auto &element : payload) {
        if (!element.is_object())
            throw ApiError(ApiErrorKind::RestInvalidBody, "All object keys must match");
        const auto &object = element.as_object();
        Planned planned;
        planned.row = withDefaults(table);
        for (const auto &name : columns) {
            const auto &column = *table.column(name);
            // A listed column missing from this object keeps its default only with
            // missingAsDefault; otherwise it is set to null.
            if (const auto *value = object.if_contains(name))
                planned.row[name] = storedFromJson(column, *value);
            else if (!options.missingAsDefault)
                planned.row[name] = std::monostate {};
        }
        if (upsert) {
            std::string where;
            std::vector<SqlValue> binds;
            for (std::size_t i = 0; i < target.size(); ++i) {
                where += (i ? " AND " : "") + quoted(target[i]) + " = ?";
                binds.push_back(planned.row[target[i]]);
            }
            // Only the first stored row, by rowid, that matches the conflict key is used.
            auto existing = candidates(table, where, binds);
            if (!existing.empty()) {
                planned.existing = existing.front();
                // IgnoreDuplicates drops the row entirely. A merge updates the existing row with
                // the planned values of the listed columns only.
                if (options.resolution == ConflictResolution::IgnoreDuplicates) {
                    planned.skip = true;
                } else {
                    // Merge: the stored row keeps what the payload does not name.
                    StoredRow merged = planned.existing->second;
                    for (const auto &name : columns)
                        merged[name] = planned.row[name];
                    planned.row = std::move(merged);
                }
            }
        }
        plan.push_back(std::move(planned));
    }

    // Every row passes the access policy before anything is written.
    for (const auto &planned : plan) {
        if (planned.skip)
            continue;
        // A row being merged must be visible under the update row filter, or insufficientPrivilege
        // is thrown, and must pass checkUpdate with its old and new images. A new row must pass
        // checkInsert.
        if (planned.existing) {
            auto filter = m_policy.rowFilter(m_caller, table, TableOperation::Update);
            auto binds = filter.binds;
            binds.push_back(planned.existing->first);
            if (connection
                    .query("SELECT 1 FROM " + quoted(table.name) + " WHERE (" + filter.sql + ") AND rowid = ?", binds)
                    .empty())
                throw insufficientPrivilege(m_caller.isAnonymous(), table.name);
            m_policy.checkUpdate(m_caller, table, toJson(table, planned.existing->second), toJson(table, planned.row));
        } else {
            m_policy.checkInsert(m_caller, table, toJson(table, planned.row), connection, m_now);
        }
    }

    Result result;
    std::vector<std::int64_t> written;
    for (auto &planned : plan) {
        if (planned.skip)
            continue;
        // The integrity hook runs on the planned row before the constraint checks and the store.
        ExamIntegrity::prepare(connection, table, planned.row);
        std::optional<std::int64_t> self;
        if (planned.existing)
            self = planned.existing->first;
        checkConstraints(table, planned.row, self);
        auto rowid = store(table, planned.row, self);
        auto stored = readBack(table, rowid);
        ExamIntegrity::afterChange(connection, table, planned.existing ? &planned.existing->second : nullptr, &stored);
        if (planned.existing) {
            record(table, static_cast<int>(ChangeType::Update), &planned.existing->second, &stored);
        } else {
            record(table, static_cast<int>(ChangeType::Insert), nullptr, &stored);
            // Counts only newly inserted rows, not merged ones.
            ++result.inserted;
        }
        written.push_back(rowid);
    }
    // Response rows are read back only after the whole batch has been written.
    for (auto rowid : written)
        result.rows.push_back(readBack(table, rowid));
    return result;
}

// Converts the patch once, then applies it to every matching row. Candidates must pass both the
// update row filter and the request's filters. Every changed row passes checkUpdate before any row
// is written, so one refusal leaves the table untouched.
RowWriter::Result RowWriter::update(
    const TableDef &table, const boost::json::object &patch, const std::vector<Filter> &filters)
{
    StoredRow changes;
    for (const auto &member : patch) {
        std::string name(member.key());
        const auto *column = table.column(name);
        if (!column)
            unknownPayloadColumn(table, name);
        changes[name] = storedFromJson(*column, member.value());
    }
    // An empty filter list is refused, even though the policy's row filter might narrow the rows
    // on its own.
    if (filters.empty())
        throw ApiError(ApiErrorKind::RestWhereRequired, "UPDATE requires a WHERE clause");
    auto filter = m_policy.rowFilter(m_caller, table, TableOperation::Update);
    auto where = filterSql(table, filters);
    auto binds = filter.binds;
    binds.insert(binds.end(), where.binds.begin(), where.binds.end());
    auto &connection = m_transaction.connection();
    auto rows = candidates(table, "(" + filter.sql + ") AND " + where.sql, binds);

    std::vector<StoredRow> updated;
    for (auto &[rowid, old] : rows) {
        StoredRow row = old;
        for (const auto &[name, value] : changes)
            row[name] = value;
        m_policy.checkUpdate(m_caller, table, toJson(table, old), toJson(table, row));
        updated.push_back(std::move(row));
    }
    Result result;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto &row = updated[i];
        ExamIntegrity::prepare(connection, table, row);
        checkConstraints(table, row, rows[i].first);
        store(table, row, rows[i].first);
        auto stored = readBack(table, rows[i].first);
        ExamIntegrity::afterChange(connection, table, &rows[i].second, &stored);
        record(table, static_cast<int>(ChangeType::Update), &rows[i].second, &stored);
    }
    // Response rows are read again after all the updates have been stored.
    for (const auto &[rowid, old] : rows)
        result.rows.push_back(readBack(table, rowid));
    return result;
}

// Deletes each matching row by rowid, in rowid order, running the after-change hook and recording
// a delete with the old row. Filters are required, as for updates, and the response lists the rows
// as they were before deletion.
RowWriter::Result RowWriter::remove(const TableDef &table, const std::vector<Filter> &filters)
{
    if (filters.empty())
        throw ApiError(ApiErrorKind::RestWhereRequired, "DELETE requires a WHERE clause");
    auto filter = m_policy.rowFilter(m_caller, table, TableOperation::Delete);
    auto where = filterSql(table, filters);
    auto binds = filter.binds;
    binds.insert(binds.end(), where.binds.begin(), where.binds.end());
    auto &connection = m_transaction.connection();
    auto rows = candidates(table, "(" + filter.sql + ") AND " + where.sql, binds);
    Result result;
    for (auto &[rowid, old] : rows) {
        connection.query("DELETE FROM " + quoted(table.name) + " WHERE rowid = ?", {rowid});
        ExamIntegrity::afterChange(connection, table, &old, nullptr);
        record(table, static_cast<int>(ChangeType::Delete), &old, nullptr);
        result.rows.push_back(old);
    }
    return result;
}

} // namespace qmc::server
