#pragma once

#include "db/sql_value.h"
#include "db/sqlite_statement.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace qmc::server {

// One SQLite connection with foreign keys on and a busy timeout. Not thread-safe: the
// Database hands each connection to one thread at a time.
class SqliteConnection
{
public:
    SqliteConnection(const std::string &path, bool readOnly);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    void exec(const std::string &sql);
    SqliteStatement &prepare(const std::string &sql); // cached per connection
    // Runs the statement and returns every row as column values.
    std::vector<std::vector<SqlValue>> query(const std::string &sql, const std::vector<SqlValue> &binds = {});
    std::int64_t changes() const;

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    std::map<std::string, std::unique_ptr<SqliteStatement>> m_cache;
};

} // namespace qmc::server
