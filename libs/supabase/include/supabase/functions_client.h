#pragma once

#include <supabase/function_response.h>

#include <QCoro/QCoroTask>
#include <QJsonObject>

namespace supabase {

class Client;

// Edge functions: POST /functions/v1/<name> with a JSON body. A non-2xx reply is a
// FunctionException, a transport failure a NetworkException.
class FunctionsClient
{
public:
    explicit FunctionsClient(Client *client) : m_client(client) { }

    QCoro::Task<FunctionResponse> invoke(const QString &name, const QJsonObject &body = {}) const;

private:
    static QCoro::Task<FunctionResponse> run(Client *client, QString name, QJsonObject body);

    Client *m_client = nullptr;
};

} // namespace supabase
