#pragma once

#include "db/sqlite_connection.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace qmc::server {

// Moves the WAL's pages into the database file on a thread of its own, so that the request whose
// commit crosses SQLite's automatic checkpoint threshold does not pay for copying and syncing
// them. The writer's automatic checkpoints are off; after each commit its WAL hook wakes this
// thread once enough pages have piled up.
//
// SQLite rewinds the WAL only when a write begins with every frame already copied. Under a
// steady stream of writes the background pass never quite catches up, so past a larger bound
// the writer checkpoints inline after its commit; by then most frames are copied, which keeps
// that pass short, and the WAL cannot grow without limit.
class WalCheckpointer
{
public:
    static constexpr int kPagesBeforeCheckpoint = 1000; // SQLite's own default threshold
    static constexpr int kPagesBeforeInlineCheckpoint = 4000;

    WalCheckpointer(const std::string &path, SqliteConnection &writer);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Detaches from the writer and joins the thread; safe to call more than once.
    void stop();

private:
    static int onCommit(void *self, struct sqlite3 *db, const char *schema, int pages);
    void run();

    SqliteConnection m_connection;
    SqliteConnection &m_writer;
    std::mutex m_checkpointMutex; // one checkpoint at a time, inline or in the background
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace qmc::server
