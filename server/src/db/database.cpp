/*
 * Implements the connection handling behind read and write. Reader leases come from an idle list
 * guarded by a mutex and a condition variable. Writes hold the writer mutex until commit, which
 * then hands the stamped changes to the change feed in commit order.
 */
#include "db/database.h"

#include "core/timestamp.h"

namespace qmc::server {

Database::Database(std::string path, int readers) : m_path(std::move(path))
{
    m_writer = std::make_unique<SqliteConnection>(m_path, false);
    m_checkpointer = std::make_unique<WalCheckpointer>(m_path, *m_writer);
    for (int i = 0; i < readers; ++i) {
        auto reader = std::make_unique<SqliteConnection>(m_path, false);
        // Readers are set query-only, so SQLite refuses any write attempted through read().
        reader->exec("PRAGMA query_only = ON");
        m_idleReaders.push_back(reader.get());
        m_readers.push_back(std::move(reader));
    }
}

Database::~Database()
{
    close();
}

void Database::close()
{
    std::lock_guard writeLock(m_writeMutex);
    std::unique_lock readLock(m_readerMutex);
    // Holding the write mutex stops new writes, and this wait blocks until every reader lease has
    // been returned.
    m_readerAvailable.wait(readLock, [this] { return m_idleReaders.size() == m_readers.size(); });
    m_idleReaders.clear();
    m_readers.clear();
    m_checkpointer.reset();
    if (m_writer) {
        try {
            // Checkpoint errors are swallowed so close always finishes. A second call, such as the
            // one from the destructor, finds nothing left to close.
            m_writer->exec("PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (...) { }
        m_writer.reset();
    }
}

Database::ReaderLease Database::acquireReader()
{
    std::unique_lock lock(m_readerMutex);
    // Blocks, with no timeout, until a lease is returned.
    m_readerAvailable.wait(lock, [this] { return !m_idleReaders.empty(); });
    auto *connection = m_idleReaders.back();
    m_idleReaders.pop_back();
    return ReaderLease(this, connection);
}

void Database::releaseReader(SqliteConnection *connection)
{
    {
        std::lock_guard lock(m_readerMutex);
        m_idleReaders.push_back(connection);
    }
    // notify_all wakes close() as well as any readers waiting for a lease.
    m_readerAvailable.notify_all();
}

void Database::commit(WriteTransaction &transaction, std::unique_lock<std::mutex> &lock)
{
    m_writer->exec("COMMIT");
    // One instant, taken after COMMIT succeeds, is shared by every change in the transaction.
    auto stamp = formatPgInstant(nowUtc());
    for (auto &change : transaction.changes())
        change.commitTimestamp = stamp;
    auto changes = std::move(transaction.changes());
    // Taken before the write lock is released so that listeners see commits in order.
    std::lock_guard publishLock(m_publishMutex);
    // Once the lock is released, owns_lock() is false, so write() does not try a rollback if
    // publishing throws.
    lock.unlock();
    m_changes.publish(changes);
}

void Database::rollback()
{
    try {
        // A failing ROLLBACK is ignored, so write() rethrows the original exception.
        m_writer->exec("ROLLBACK");
    } catch (...) { }
}

} // namespace qmc::server
