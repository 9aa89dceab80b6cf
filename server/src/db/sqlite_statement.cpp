/*
 * Wraps one prepared statement. Values are bound by 1-based index, step advances through the
 * result rows, and column and row turn the current row back into SqlValue; reset makes the
 * statement reusable. Every SQLite failure becomes a SqliteError built from the connection's last
 * error.
 */
#include "db/sqlite_statement.h"

#include "db/sqlite_error.h"

#include <sqlite3.h>

namespace qmc::server {
namespace {

[[noreturn]] void fail(sqlite3 *db, int rc)
{
    // rc & 0xff keeps the primary code, and the connection supplies the extended code and the
    // message.
    throw SqliteError(rc & 0xff, sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3 *db, const std::string &sql) : m_db(db)
{
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_statement, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::bind(int index, const SqlValue &value)
{
    int rc = SQLITE_OK;
    // Each SqlValue alternative maps to the matching sqlite3_bind call, and monostate binds NULL.
    if (std::holds_alternative<std::monostate>(value))
        rc = sqlite3_bind_null(m_statement, index);
    else if (auto *integer = std::get_if<std::int64_t>(&value))
        rc = sqlite3_bind_int64(m_statement, index, *integer);
    else if (auto *real = std::get_if<double>(&value))
        rc = sqlite3_bind_double(m_statement, index, *real);
    else {
        const auto &text = std::get<std::string>(value);
        // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string need not outlive the
        // binding.
        rc = sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

void SqliteStatement::bindAll(const std::vector<SqlValue> &values)
{
    // Parameters are numbered from 1, so values[0] binds to index 1.
    for (std::size_t i = 0; i < values.size(); ++i)
        bind(static_cast<int>(i + 1), values[i]);
}

bool SqliteStatement::step()
{
    int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other result, such as SQLITE_BUSY or a constraint failure, throws; fail never returns.
    fail(m_db, rc);
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    // sqlite3_reset alone keeps the bindings, and clearing them sets every parameter back to NULL.
    sqlite3_clear_bindings(m_statement);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

std::string SqliteStatement::columnName(int index) const
{
    return sqlite3_column_name(m_statement, index);
}

SqlValue SqliteStatement::column(int index) const
{
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(m_statement, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, index);
    case SQLITE_NULL:
        return std::monostate {};
    // TEXT and BLOB both land here and come back as a string of exactly sqlite3_column_bytes
    // bytes, so embedded zero bytes survive.
    default: {
        auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
        return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, index)));
    }
    }
}

std::vector<SqlValue> SqliteStatement::row() const
{
    std::vector<SqlValue> values;
    int count = columnCount();
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values.push_back(column(i));
    return values;
}

} // namespace qmc::server
