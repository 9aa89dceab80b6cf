#pragma once

#include "db/change_feed.h"
#include "db/sqlite_connection.h"
#include "db/wal_checkpointer.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qmc::server {

// The write side of one transaction: the connection plus the changes to announce after commit.
class WriteTransaction
{
public:
    explicit WriteTransaction(SqliteConnection &connection) : m_connection(connection) { }

    SqliteConnection &connection() { return m_connection; }
    void recordChange(RowChange change) { m_changes.push_back(std::move(change)); }
    std::vector<RowChange> &changes() { return m_changes; }

private:
    SqliteConnection &m_connection;
    std::vector<RowChange> m_changes;
};

// SQLite in WAL mode: one writer connection behind a lock, a pool of reader connections, and
// checkpoints on a thread of their own.
// A write runs in one IMMEDIATE transaction: either everything of it is stored or nothing.
class Database
{
public:
    Database(std::string path, int readers);
    ~Database();

    template<typename F>
    auto read(F &&work)
    {
        auto lease = acquireReader();
        return work(*lease.connection);
    }

    template<typename F>
    auto write(F &&work)
    {
        std::unique_lock lock(m_writeMutex);
        WriteTransaction transaction(*m_writer);
        m_writer->exec("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(work(transaction))>) {
                work(transaction);
                commit(transaction, lock);
            } else {
                auto result = work(transaction);
                commit(transaction, lock);
                return result;
            }
        } catch (...) {
            if (lock.owns_lock())
                rollback();
            throw;
        }
    }

    ChangeFeed &changeFeed() { return m_changes; }
    const std::string &path() const { return m_path; }

    // Finishes outstanding work and closes every connection (checkpointing the WAL).
    void close();

private:
    struct ReaderLease
    {
        Database *owner = nullptr;
        SqliteConnection *connection = nullptr;
        ReaderLease(Database *o, SqliteConnection *c) : owner(o), connection(c) { }
        ReaderLease(const ReaderLease &) = delete;
        ~ReaderLease() { owner->releaseReader(connection); }
    };

    ReaderLease acquireReader();
    void releaseReader(SqliteConnection *connection);
    void commit(WriteTransaction &transaction, std::unique_lock<std::mutex> &lock);
    void rollback();

    std::string m_path;
    std::mutex m_writeMutex;
    std::unique_ptr<SqliteConnection> m_writer;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    std::mutex m_readerMutex;
    std::condition_variable m_readerAvailable;
    std::vector<std::unique_ptr<SqliteConnection>> m_readers;
    std::vector<SqliteConnection *> m_idleReaders;
    std::mutex m_publishMutex;
    ChangeFeed m_changes;
};

} // namespace qmc::server
