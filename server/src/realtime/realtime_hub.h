#pragma once

#include "auth/caller.h"
#include "http/http_types.h"
#include "realtime/change_event.h"

#include <boost/beast/core/tcp_stream.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace qmc::server {

class RealtimeSession;
class ServerContext;
struct RowChange;

// Owns the realtime WebSocket sessions and fans committed changes of the streamed tables out to
// them. Each session decides per channel which events it may see; the hub only routes.
class RealtimeHub : public std::enable_shared_from_this<RealtimeHub>
{
public:
    explicit RealtimeHub(ServerContext &context, std::set<std::string> streamedTables = {"notifications"});
    ~RealtimeHub();
    RealtimeHub(const RealtimeHub &) = delete;
    RealtimeHub &operator=(const RealtimeHub &) = delete;

    // Starts listening to the change feed; call once after construction.
    void start();
    // Takes over an upgrade request of /realtime/v1/websocket.
    void accept(boost::beast::tcp_stream stream, HttpRequest request);
    // Closes every session (server shutdown).
    void closeAll();

    void sessionEnded(std::uint64_t id);
    std::size_t sessionCount() const;

    // The realtime view of a committed REST change, or nothing when the table is not streamed.
    std::shared_ptr<const ChangeEvent> eventFor(const RowChange &change) const;
    bool canRead(const Caller &caller, const ChangeEvent &event) const;

    ServerContext &context() { return m_context; }

private:
    void publish(const RowChange &change);
    void stopListening();

    ServerContext &m_context;
    std::set<std::string> m_streamedTables;
    std::uint64_t m_feedSubscription = 0;
    mutable std::mutex m_mutex;
    std::uint64_t m_nextSessionId = 1;
    std::map<std::uint64_t, std::weak_ptr<RealtimeSession>> m_sessions;
};

} // namespace qmc::server
