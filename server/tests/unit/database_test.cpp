#include "db/database.h"
#include "server_process.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qmc::server::testing {
namespace {

// Checkpoints run beside the writer, and a writer that never pauses must still see the WAL
// rewound: it would otherwise grow by every byte ever written.
TEST(DatabaseWal, StaysBoundedUnderSteadyWritesAndKeepsEveryRow)
{
    TempDir dir;
    const auto path = (dir.path() / "wal.sqlite3").string();
    constexpr int kTransactions = 400;
    const std::string payload(100 * 1024, 'x'); // about 25 pages a transaction, 10,000 in all
    {
        Database database(path, 1);
        database.write([](WriteTransaction &t) { t.connection().exec("CREATE TABLE blobs (body TEXT)"); });
        std::uintmax_t largestWal = 0;
        for (int i = 0; i < kTransactions; ++i) {
            database.write([&](WriteTransaction &t) {
                auto &insert = t.connection().prepare("INSERT INTO blobs (body) VALUES (?)");
                insert.bindAll({SqlValue {payload}});
                insert.step();
            });
            largestWal = std::max(largestWal, std::filesystem::file_size(path + "-wal"));
        }
        EXPECT_LT(largestWal, std::uintmax_t(kTransactions) * payload.size() / 2);
    }
    Database reopened(path, 1);
    const auto count = reopened.read([](SqliteConnection &c) { return c.query("SELECT COUNT(*) FROM blobs"); });
    EXPECT_EQ(std::get<std::int64_t>(count.at(0).at(0)), kTransactions);
}

} // namespace
} // namespace qmc::server::testing
