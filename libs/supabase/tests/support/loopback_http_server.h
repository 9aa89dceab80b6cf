#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QWebSocketServer;

namespace qmc::testing {

// A scripted HTTP/1.1 server on 127.0.0.1 for failure shapes a real backend will not produce
// on demand: each request is recorded and answered by the handler.
class LoopbackHttpServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoopbackHttpServer)

public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };
    struct Reply
    {
        enum class Action { Respond, Hang, Close };
        int status = 200;
        QByteArray reason = "OK";
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        Action action = Action::Respond;

        static Reply json(int status, const QByteArray &reason, const QByteArray &body);
        static Reply hang();
        static Reply close();
    };
    using Handler = std::function<Reply(const Request &)>;

    explicit LoopbackHttpServer(Handler handler, QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    QUrl url() const;
    QList<Request> requests() const { return m_requests; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // WebSocket upgrade requests go to this server instead of the handler.
    void setWebSocketServer(QWebSocketServer *server) { m_webSockets = server; }

private:
    void onReadable(class QTcpSocket *socket);

    QTcpServer m_server;
    Handler m_handler;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QWebSocketServer *m_webSockets = nullptr;
};

} // namespace qmc::testing
