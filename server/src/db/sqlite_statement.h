/*
 * Owns one prepared statement on a borrowed connection handle and finalizes it on destruction;
 * copying is deleted so that the statement is finalized only once.
 */
#pragma once

#include "db/sql_value.h"

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qmc::server {

class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *db, const std::string &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    void bind(int index, const SqlValue &value); // 1-based
    void bindAll(const std::vector<SqlValue> &values);
    bool step(); // true while a row is available
    void reset();

    int columnCount() const;
    std::string columnName(int index) const;
    // Column indexes start at 0, unlike bind.
    SqlValue column(int index) const;
    std::vector<SqlValue> row() const;

private:
    // Borrowed, not owned, and used only to read error codes and messages.
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace qmc::server
