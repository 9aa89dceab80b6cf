#pragma once

#include <boost/json/object.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qmc::server {

enum class ChangeType { Insert, Update, Delete };

const char *changeTypeName(ChangeType type); // "INSERT", "UPDATE", "DELETE"

struct RowChange
{
    std::string table;
    ChangeType type = ChangeType::Insert;
    boost::json::object newRow; // empty for DELETE
    boost::json::object oldRow; // empty for INSERT
    std::string commitTimestamp; // the commit's instant, rendered like every other timestamptz
};

// Committed row changes of REST writes, in commit order. Listeners run on the thread that
// committed, after the write lock is released; they must be quick (post work elsewhere).
class ChangeFeed
{
public:
    using Listener = std::function<void(const RowChange &)>;

    std::uint64_t subscribe(Listener listener);
    void unsubscribe(std::uint64_t id);
    void publish(const std::vector<RowChange> &changes);

private:
    std::mutex m_mutex;
    std::uint64_t m_nextId = 1;
    std::map<std::uint64_t, Listener> m_listeners;
};

} // namespace qmc::server
