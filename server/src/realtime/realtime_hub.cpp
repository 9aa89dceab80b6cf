/*
 * Accepts realtime WebSocket upgrades and fans committed row changes out to the live sessions. An
 * upgrade is refused with a plain HTTP error if its API key or version is bad, and is otherwise
 * wrapped in a session recorded under a fresh id. The change feed calls publish, which builds one
 * ChangeEvent per change of a streamed table and hands it to every live session. Sessions hold the
 * hub and leave its map through sessionEnded, while the hub keeps only weak references guarded by
 * m_mutex.
 */
#include "realtime/realtime_hub.h"

#include "auth/caller_resolver.h"
#include "core/server_context.h"
#include "core/timestamp.h"
#include "db/change_feed.h"
#include "db/database.h"
#include "db/schema_catalog.h"
#include "http/api_error.h"
#include "http/query_params.h"
#include "policy/access_policy.h"
#include "realtime/phoenix_message.h"
#include "realtime/realtime_session.h"

#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/json/serialize.hpp>

#include <iostream>
#include <utility>

namespace qmc::server {
namespace beast = boost::beast;

namespace {

// Maps catalog column types to the Postgres type names sent in the columns list. A value outside
// the switch falls back to "text".
const char *postgresType(ColumnType type)
{
    switch (type) {
    case ColumnType::Text:
        return "text";
    case ColumnType::Boolean:
        return "bool";
    case ColumnType::Integer:
        return "int8";
    case ColumnType::Float:
        return "float8";
    case ColumnType::Timestamptz:
        return "timestamptz";
    case ColumnType::LocalTimestamp:
        return "timestamp";
    }
    return "text";
}

// Refuses the upgrade with a plain HTTP reply, as Realtime does before a socket exists.
void refuse(beast::tcp_stream stream, const HttpRequest &request, http::status status, const std::string &error)
{
    // The reply echoes the request's HTTP version and asks to close the connection.
    auto response = std::make_shared<HttpResponse>(status, request.version());
    response->set(http::field::content_type, "application/json; charset=utf-8");
    response->body() = boost::json::serialize(boost::json::object {{"error", error}});
    response->keep_alive(false);
    response->prepare_payload();
    // The stream and the response are owned by shared pointers captured in the handler, so they
    // outlive this function until the write finishes.
    auto owned = std::make_shared<beast::tcp_stream>(std::move(stream));
    owned->expires_after(std::chrono::seconds(10));
    // The socket is shut down whether or not the write succeeded, and errors are ignored.
    http::async_write(*owned, *response, [owned, response](beast::error_code, std::size_t) {
        beast::error_code ignored;
        owned->socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    });
}

} // namespace

RealtimeHub::RealtimeHub(ServerContext &context, std::set<std::string> streamedTables)
    : m_context(context), m_streamedTables(std::move(streamedTables))
{ }

// Unsubscribing here stops the feed from calling a hub that is being destroyed.
RealtimeHub::~RealtimeHub()
{
    stopListening();
}

void RealtimeHub::stopListening()
{
    // Zero marks "not subscribed". std::exchange clears it, so a second call, as from closeAll and
    // then the destructor, does nothing.
    if (const auto subscription = std::exchange(m_feedSubscription, 0))
        m_context.changes().unsubscribe(subscription);
}

void RealtimeHub::start()
{
    // shared_from_this requires the hub to already be owned by a shared_ptr. The callback holds
    // only a weak pointer, so the feed subscription does not keep the hub alive.
    std::weak_ptr<RealtimeHub> weak = shared_from_this();
    m_feedSubscription = m_context.changes().subscribe([weak](const RowChange &change) {
        if (auto hub = weak.lock())
            hub->publish(change);
    });
}

void RealtimeHub::accept(beast::tcp_stream stream, HttpRequest request)
{
    std::string_view target = request.target();
    const auto question = target.find('?');
    const auto query = QueryParams::parse(question == std::string_view::npos ? "" : target.substr(question + 1));
    // The key is looked up in the query string first, then in the apikey header, then in
    // x-api-key.
    std::string apiKey = query.get("apikey").value_or("");
    if (apiKey.empty())
        apiKey = std::string(request["apikey"].empty() ? request["x-api-key"] : request["apikey"]);
    if (apiKey.empty())
        return refuse(std::move(stream), request, http::status::unauthorized, "API key is missing");
    const auto version = phoenixVersionFromVsn(query.get("vsn").value_or(""));
    if (!version)
        return refuse(std::move(stream), request, http::status::bad_request, "Unsupported protocol version");
    try {
        // The result is discarded: this only checks that the key resolves, and an ApiError turns
        // into an HTTP 401 before any socket exists.
        m_context.callers().resolveToken(apiKey, apiKey);
    } catch (const ApiError &error) {
        const bool expired = error.kind == ApiErrorKind::RestJwtExpired;
        return refuse(std::move(stream), request, http::status::unauthorized,
            expired ? "Token has expired" : "The token provided is not a valid JWT");
    }

    std::shared_ptr<RealtimeSession> session;
    {
        std::lock_guard lock(m_mutex);
        // Ids are handed out under the lock and never reused while the hub lives.
        const std::uint64_t id = m_nextSessionId++;
        session = std::make_shared<RealtimeSession>(shared_from_this(), id, std::move(stream), *version, apiKey);
        m_sessions[id] = session;
    }
    // start runs outside the lock, because the session's handlers may call back into the hub.
    session->start(std::move(request));
}

void RealtimeHub::closeAll()
{
    // Nothing more is delivered to sessions that are closing.
    stopListening();
    // The map is copied so that sessions are closed without the hub lock held.
    std::map<std::uint64_t, std::weak_ptr<RealtimeSession>> sessions;
    {
        std::lock_guard lock(m_mutex);
        sessions = m_sessions;
    }
    for (auto &[id, weak] : sessions) {
        if (auto session = weak.lock())
            session->close();
    }
}

void RealtimeHub::sessionEnded(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    m_sessions.erase(id);
}

std::size_t RealtimeHub::sessionCount() const
{
    std::lock_guard lock(m_mutex);
    return m_sessions.size();
}

std::shared_ptr<const ChangeEvent> RealtimeHub::eventFor(const RowChange &change) const
{
    if (!m_streamedTables.contains(change.table))
        return nullptr;
    auto event = std::make_shared<ChangeEvent>();
    event->table = change.table;
    event->type = changeTypeName(change.type);
    if (change.type != ChangeType::Delete)
        event->record = change.newRow;
    if (change.type != ChangeType::Insert)
        event->oldRecord = change.oldRow;
    const auto committed = parseIsoInstant(change.commitTimestamp);
    // A timestamp that fails to parse falls back to the current time.
    event->commitTime = committed ? std::chrono::system_clock::time_point(committed->time_since_epoch())
                                  : std::chrono::system_clock::now();
    // A table missing from the catalog yields an empty columns list, not an error.
    if (const auto *table = SchemaCatalog::instance().table(change.table)) {
        for (const auto &column : table->columns)
            event->columns.push_back(boost::json::object {{"name", column.name}, {"type", postgresType(column.type)}});
    }
    return event;
}

bool RealtimeHub::canRead(const Caller &caller, const ChangeEvent &event) const
{
    // The policy check runs on a database read connection, on the calling session's thread.
    return m_context.database().read([&](SqliteConnection &connection) {
        return m_context.policy().canRead(caller, event.table, event.subjectRow(), connection);
    });
}

void RealtimeHub::publish(const RowChange &change)
{
    const auto event = eventFor(change);
    if (!event)
        return;
    // Live sessions are gathered under the lock and delivered to outside it. The single event
    // object is shared by all of them.
    std::vector<std::shared_ptr<RealtimeSession>> sessions;
    {
        std::lock_guard lock(m_mutex);
        for (auto &[id, weak] : m_sessions) {
            if (auto session = weak.lock())
                sessions.push_back(std::move(session));
        }
    }
    for (auto &session : sessions)
        session->deliver(event);
}

} // namespace qmc::server
