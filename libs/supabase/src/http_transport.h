#pragma once

#include "http_request.h"
#include "http_response.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>

#include <chrono>

namespace supabase::detail {

// One connection pool for every request of the client (keep-alive reuse), a time limit per
// request, and the one place where transport failures become NetworkException.
class HttpTransport
{
public:
    explicit HttpTransport(std::chrono::milliseconds timeout);

    // Any HTTP status is a response; only a missing answer throws (NetworkException).
    QCoro::Task<HttpResponse> send(HttpRequest request);

    QNetworkAccessManager &manager() { return m_manager; }

private:
    QNetworkAccessManager m_manager;
    std::chrono::milliseconds m_timeout;
};

} // namespace supabase::detail
