/*
 * Sends one HttpRequest through the shared network manager and awaits the reply within a time
 * limit. Only a timeout or an answer without an HTTP status throws NetworkException. Every status,
 * 3xx to 5xx included, comes back as an HttpResponse with lower-cased header names.
 */
#include "http_transport.h"

#include <supabase/network_exception.h>

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace supabase::detail {

namespace {

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const
    {
        // deleteLater hands destruction to the event loop, so the reply is not destroyed while Qt
        // may still be delivering its signals; this runs on every exit, including the throws
        // below.
        if (reply)
            reply->deleteLater();
    }
};

} // namespace

HttpTransport::HttpTransport(std::chrono::milliseconds timeout) : m_timeout(timeout)
{
    // Redirects are not part of the protocol; following one could replay a token elsewhere.
    m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    // Each request is kept off HTTP/2.
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QNetworkReply *raw = nullptr;
    // GET and HEAD have their own manager calls; every other method, such as POST, PATCH or
    // DELETE, goes through sendCustomRequest together with the body.
    if (request.method == "GET")
        raw = m_manager.get(networkRequest);
    else if (request.method == "HEAD")
        raw = m_manager.head(networkRequest);
    else
        raw = m_manager.sendCustomRequest(networkRequest, request.method, request.body);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(raw);

    const bool finished = co_await qCoro(reply.get()).waitForFinished(m_timeout);
    if (!finished) {
        // Aborting stops the network operation before the reply is released.
        reply->abort();
        // The message drops the URL's query and user info, because queries can carry filter
        // values.
        throw NetworkException(QString::fromUtf8("Request to %1 timed out after %2 ms")
                                   .arg(request.url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo))
                                   .arg(m_timeout.count()));
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status attribute means no HTTP answer arrived at all, as with a refused connection
    // or a failed lookup.
    if (!status.isValid())
        throw NetworkException(reply->errorString());

    HttpResponse response;
    response.status = status.toInt();
    response.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    for (const auto &[name, value] : reply->rawHeaderPairs())
        response.headers.insert(name.toLower(), value);
    response.body = reply->readAll();
    co_return response;
}

} // namespace supabase::detail
