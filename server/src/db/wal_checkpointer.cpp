#include "db/wal_checkpointer.h"

#include <sqlite3.h>

namespace qmc::server {

WalCheckpointer::WalCheckpointer(const std::string &path, SqliteConnection &writer)
    : m_connection(path, false), m_writer(writer)
{
    m_writer.exec("PRAGMA wal_autocheckpoint = 0");
    sqlite3_wal_hook(m_writer.handle(), &WalCheckpointer::onCommit, this);
    m_thread = std::thread([this] { run(); });
}

WalCheckpointer::~WalCheckpointer()
{
    stop();
}

void WalCheckpointer::stop()
{
    if (!m_thread.joinable())
        return;
    sqlite3_wal_hook(m_writer.handle(), nullptr, nullptr);
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

// Runs on the writer's thread right after a commit, with the write lock already released.
int WalCheckpointer::onCommit(void *self, sqlite3 *db, const char *schema, int pages)
{
    auto *checkpointer = static_cast<WalCheckpointer *>(self);
    if (pages >= kPagesBeforeInlineCheckpoint) {
        // Waits for a background pass in progress: a second checkpoint would only find the lock taken.
        std::lock_guard lock(checkpointer->m_checkpointMutex);
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (pages >= kPagesBeforeCheckpoint) {
        {
            std::lock_guard lock(checkpointer->m_mutex);
            checkpointer->m_pending = true;
        }
        checkpointer->m_wake.notify_one();
    }
    return SQLITE_OK;
}

void WalCheckpointer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || m_stopping; });
        if (m_stopping)
            return;
        m_pending = false;
        lock.unlock();
        {
            std::lock_guard checkpointLock(m_checkpointMutex);
            // PASSIVE never waits for readers or the writer: it copies what it can and leaves the
            // rest for the next round. A busy database only means trying again later.
            sqlite3_wal_checkpoint_v2(m_connection.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
        lock.lock();
    }
}

} // namespace qmc::server
