#pragma once

#include <supabase/auth_client.h>
#include <supabase/client_options.h>
#include <supabase/functions_client.h>
#include <supabase/query_builder.h>
#include <supabase/storage_client.h>

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>

namespace supabase {

class RealtimeClient;
namespace detail {
class HttpTransport;
struct HttpRequest;
struct HttpResponse;
} // namespace detail

// The one backend client of a run. Create it once from the installation settings, await
// initialize(), and hand it to the repositories:
//
//   auto client = supabase::Client::create({.url = settings.url, .anonKey = settings.anonKey});
//   co_await client->initialize();
//
// Construction throws supabase::Exception with a readable message when the URL is not an
// http(s) address or the key is not a JWT; nothing is sent until the first request.
class Client final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Client)

public:
    explicit Client(ClientOptions options, QObject *parent = nullptr);
    ~Client() override;

    static std::unique_ptr<Client> create(ClientOptions options);

    // Restores the persisted session (refreshing an expired one, dropping an unreadable one) and
    // emits INITIAL_SESSION. An unreachable server never makes it fail.
    QCoro::Task<> initialize();

    QueryBuilder from(const QString &table) { return QueryBuilder(this, table); }
    AuthClient &auth() { return *m_auth; }
    StorageClient storage() { return StorageClient(this); }
    FunctionsClient functions() { return FunctionsClient(this); }
    RealtimeClient &realtime() { return *m_realtime; }

    QUrl url() const { return m_options.url; }
    QString anonKey() const { return m_options.anonKey; }
    const ClientOptions &options() const { return m_options; }
    SessionStore &store() { return *m_options.store; }

    // Library internals: the shared connection pool and the request sender.
    detail::HttpTransport &transport() { return *m_transport; }
    // Sends with apikey, client info and the bearer token (refreshed first when about to expire).
    QCoro::Task<detail::HttpResponse> sendAuthorized(detail::HttpRequest request);

    static QString clientInfo();

private:
    ClientOptions m_options;
    std::unique_ptr<detail::HttpTransport> m_transport;
    std::unique_ptr<AuthClient> m_auth;
    std::unique_ptr<RealtimeClient> m_realtime;
};

} // namespace supabase
