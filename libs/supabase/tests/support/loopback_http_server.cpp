/*
 * Serves scripted HTTP/1.1 answers on loopback. Each socket's bytes gather in its own buffer, and
 * complete requests are parsed, recorded and answered from the handler's Reply, which can also
 * leave the socket hanging or abort it. When a WebSocket server is set, a connection whose first
 * request head asks for a websocket upgrade is handed to it with its bytes still unread.
 */
#include "support/loopback_http_server.h"

#include <QTcpSocket>
#include <QWebSocketServer>

namespace qmc::testing {

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::json(int status, const QByteArray &reason, const QByteArray &body)
{
    Reply reply;
    reply.status = status;
    reply.reason = reason;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    reply.body = body;
    return reply;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::hang()
{
    Reply reply;
    reply.action = Action::Hang;
    return reply;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::close()
{
    Reply reply;
    reply.action = Action::Close;
    return reply;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler))
{
    // Port 0 lets the system choose a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (auto *socket = m_server.nextPendingConnection()) {
            // Parented to the server, so sockets still open are deleted along with it.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

QUrl LoopbackHttpServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void LoopbackHttpServer::onReadable(QTcpSocket *socket)
{
    // Only a socket with nothing buffered yet is checked. peek leaves the bytes in place, so the
    // upgrade request reaches the WebSocket server whole.
    if (m_webSockets && m_buffers.value(socket).isEmpty()) {
        const QByteArray head = socket->peek(socket->bytesAvailable());
        if (!head.contains("\r\n\r\n"))
            return; // decide once the whole head is here
        if (head.toLower().contains("upgrade: websocket")) {
            // Removes this object's readyRead and disconnected handlers before the socket is
            // handed over.
            disconnect(socket, nullptr, this, nullptr);
            m_buffers.remove(socket);
            m_webSockets->handleConnection(socket);
            return;
        }
    }
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Loops because one read may carry several pipelined requests. The bytes of an incomplete
    // request stay buffered for the next read.
    while (true) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const int length = request.headers.value("content-length", "0").toInt();
        // Waits for the whole body. With the head ending at offset 96 and content-length 10, 96 +
        // 4 + 10 = 110 buffered bytes are needed.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);

        const Reply reply = m_handler(request);
        // A hang sends nothing and also stops processing any further requests from this read.
        if (reply.action == Reply::Action::Hang)
            return;
        if (reply.action == Reply::Action::Close) {
            socket->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
        for (const auto &[name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        // A HEAD reply carries Content-Length: 0 only when the scripted body is non-empty, and
        // never carries the body itself.
        if (request.method != "HEAD" || reply.body.size() > 0)
            out += "Content-Length: " + QByteArray::number(request.method == "HEAD" ? 0 : reply.body.size()) + "\r\n";
        out += "\r\n";
        if (request.method != "HEAD")
            out += reply.body;
        socket->write(out);
    }
}

} // namespace qmc::testing
