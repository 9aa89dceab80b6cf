/*
 * Invokes a named server function with a JSON object body over an authorized POST, turning
 * failures into exceptions and successes into a FunctionResponse with the status and decoded body.
 */
#include <supabase/client.h>
#include <supabase/functions_client.h>

#include "http_transport.h"
#include "query_encoding.h"
#include "response_errors.h"

#include <QJsonDocument>

namespace supabase {

QCoro::Task<FunctionResponse> FunctionsClient::invoke(const QString &name, const QJsonObject &body) const
{
    // run takes its arguments by value, so the coroutine frame keeps its own copies after the
    // references passed to invoke go away.
    return run(m_client, name, body);
}

QCoro::Task<FunctionResponse> FunctionsClient::run(Client *client, QString name, QJsonObject body)
{
    detail::HttpRequest request;
    request.method = "POST";
    request.url = QUrl::fromEncoded((client->url().toString(QUrl::FullyEncoded) + QString::fromUtf8("/functions/v1/")
        + detail::encodeComponent(name))
                                        .toLatin1());
    request.setHeader("Content-Type", "application/json");
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const auto response = co_await client->sendAuthorized(std::move(request));
    // A 2xx answer still counts as a failure when the x-relay-error header is exactly "true".
    if (!response.ok() || response.header("x-relay-error") == "true")
        throw detail::functionError(response);
    co_return FunctionResponse {response.status, detail::decodeBody(response)};
}

} // namespace supabase
