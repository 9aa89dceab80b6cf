/*
 * Opens and configures one SQLite handle, runs ad-hoc SQL through exec, and runs parameterised SQL
 * through prepare and query, which reuse statements cached under their exact text. Errors from
 * SQLite surface as SqliteError.
 */
#include "db/sqlite_connection.h"

#include "db/sqlite_error.h"

#include <sqlite3.h>

namespace qmc::server {

SqliteConnection::SqliteConnection(const std::string &path, bool readOnly)
{
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    // NOMUTEX drops SQLite's own per-connection locking, which leaves each connection to be used
    // by one thread at a time.
    int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails; that handle carries the
        // message and still has to be closed.
        std::string message = m_db ? sqlite3_errmsg(m_db) : "cannot open database";
        sqlite3_close(m_db);
        throw SqliteError(rc, rc, message);
    }
    // A statement that meets a locked database waits up to 5000 ms before it fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 5000);
    // SQLite leaves foreign_keys off by default and the setting is per connection, so every
    // connection turns it on.
    exec("PRAGMA foreign_keys = ON");
    exec("PRAGMA case_sensitive_like = ON");
    if (!readOnly) {
        // Only writable connections set WAL; the mode is stored in the database file, so read-only
        // connections open it in that mode too.
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = NORMAL");
    }
}

SqliteConnection::~SqliteConnection()
{
    // Finalizes the cached statements before the handle closes.
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

void SqliteConnection::exec(const std::string &sql)
{
    char *error = nullptr;
    int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : "sqlite error";
        sqlite3_free(error);
        throw SqliteError(rc & 0xff, sqlite3_extended_errcode(m_db), message);
    }
}

SqliteStatement &SqliteConnection::prepare(const std::string &sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        if (m_cache.size() > 256)
            m_cache.clear();
        it = m_cache.emplace(sql, std::make_unique<SqliteStatement>(m_db, sql)).first;
    }
    // Resetting here also clears earlier bindings, so a reused statement starts with every
    // parameter NULL.
    it->second->reset();
    return *it->second;
}

std::vector<std::vector<SqlValue>> SqliteConnection::query(const std::string &sql, const std::vector<SqlValue> &binds)
{
    auto &statement = prepare(sql);
    statement.bindAll(binds);
    std::vector<std::vector<SqlValue>> rows;
    try {
        while (statement.step())
            rows.push_back(statement.row());
    } catch (...) {
        // Resets on failure too, so the statement is not left part-way through its rows.
        statement.reset();
        throw;
    }
    statement.reset();
    return rows;
}

std::int64_t SqliteConnection::changes() const
{
    return sqlite3_changes64(m_db);
}

} // namespace qmc::server
