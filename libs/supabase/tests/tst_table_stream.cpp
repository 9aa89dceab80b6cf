// The live table: list operations, and the stream against a scripted Phoenix socket plus a loopback REST server.
#include <supabase/client.h>
#include <supabase/errors.h>
#include <supabase/memory_session_store.h>
#include <supabase/realtime_client.h>
#include <supabase/stream_rows.h>
#include <supabase/table_stream.h>

#include "support/loopback_http_server.h"
#include "support/test_jwt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace supabase;
using Reply = qmc::testing::LoopbackHttpServer::Reply;
using Request = qmc::testing::LoopbackHttpServer::Request;

namespace {

// Builds a row with the three columns these tests look at; passing QJsonValue::Null for createdAt
// stores a JSON null, which the ordering checks expect to sort last.
QJsonObject row(const QString &id, const QJsonValue &createdAt, const QString &title = {})
{
    return {{"id", id}, {"created_at", createdAt}, {"title", title}};
}

// Collects each row's id in list order, so a whole ordering can be compared as one QStringList; a
// row without an id contributes an empty string.
QStringList ids(const QJsonArray &rows)
{
    QStringList result;
    for (const auto &value : rows)
        result.append(value.toObject().value("id").toString());
    return result;
}

// Answers joins and heartbeats like the realtime service; the test pushes the rest.
class FakeRealtime final : public QObject
{
public:
    // Registers its WebSocket server with the loopback HTTP server so upgrade requests land here;
    // each new connection replaces m_socket, so push, change and drop always act on the newest
    // socket, and m_connections counts them for the reconnect check.
    explicit FakeRealtime(qmc::testing::LoopbackHttpServer &http)
        : m_server("fake-realtime", QWebSocketServer::NonSecureMode)
    {
        http.setWebSocketServer(&m_server);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            m_socket = m_server.nextPendingConnection();
            ++m_connections;
            m_requestUrl = m_socket->requestUrl();
            // Every frame is parsed and recorded before dispatch, so received() sees joins,
            // heartbeats and leaves alike.
            connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
                const auto message = QJsonDocument::fromJson(text.toUtf8()).object();
                m_received.append(message);
                const QString event = message.value("event").toString();
                // A join remembers its topic, which push() reuses, and its ref, which the tests
                // send back with phx_error and phx_close to target that join.
                if (event == "phx_join") {
                    m_topic = message.value("topic").toString();
                    m_joinRef = message.value("ref").toString();
                    // With m_answerJoins false the join gets no reply at all, which is how the
                    // test makes the client's join time out.
                    if (m_answerJoins)
                        reply(message, QJsonObject {{"postgres_changes", QJsonArray {}}});
                } else if (event == "heartbeat" || event == "phx_leave") {
                    // Heartbeats and leaves get an empty ok reply; any other client event is
                    // recorded but left unanswered.
                    reply(message, {});
                }
            });
        });
    }

    // Sends a server-initiated message on the last joined topic; ref defaults to JSON null. Needs
    // a prior connection, since m_socket starts null.
    void push(const QString &event, const QJsonObject &payload, const QJsonValue &ref = QJsonValue::Null)
    {
        m_socket->sendTextMessage(QJsonDocument(
            QJsonObject {{"topic", m_topic}, {"event", event}, {"payload", payload},
                {"ref", ref}}).toJson(QJsonDocument::Compact));
    }
    // Wraps a row in a postgres_changes payload for public.notifications with binding id 1; an
    // empty record is left out, as a DELETE needs, and so is an empty oldRecord.
    void change(const QString &type, const QJsonObject &record, const QJsonObject &oldRecord = {})
    {
        QJsonObject data {{"schema", "public"}, {"table", "notifications"}, {"type", type},
            {"commit_timestamp", "2024-05-01T10:00:00.123Z"}, {"columns", QJsonArray {}}, {"errors", QJsonValue::Null}};
        if (!record.isEmpty())
            data.insert("record", record);
        if (!oldRecord.isEmpty())
            data.insert("old_record", oldRecord);
        push("postgres_changes", {{"ids", QJsonArray {1}}, {"data", data}});
    }
    // abort() drops the socket without a close handshake, so the client sees a lost connection
    // rather than an orderly close.
    void drop() { m_socket->abort(); }
    // Returns the recorded client messages with this event, in arrival order.
    QList<QJsonObject> received(const QString &event) const
    {
        QList<QJsonObject> result;
        for (const auto &message : m_received) {
            if (message.value("event").toString() == event)
                result.append(message);
        }
        return result;
    }

    QString m_topic;
    QString m_joinRef;
    QUrl m_requestUrl;
    int m_connections = 0;
    // Toggled by the test to stop and resume answering joins.
    bool m_answerJoins = true;

private:
    // Echoes the request's topic and ref so the client can match the reply to its pending push;
    // the status is always ok.
    void reply(const QJsonObject &message, const QJsonObject &response)
    {
        m_socket->sendTextMessage(QJsonDocument(
            QJsonObject {{"topic", message.value("topic")}, {"event", "phx_reply"},
                {"payload", QJsonObject {{"status", "ok"}, {"response", response}}}, {"ref", message.value("ref")}})
                                      .toJson(QJsonDocument::Compact));
    }

    QWebSocketServer m_server;
    QWebSocket *m_socket = nullptr;
    QList<QJsonObject> m_received;
};

} // namespace

class TableStreamTest : public QObject
{
    Q_OBJECT

private slots:
    void listOperations()
    {
        StreamRows rows({"id"});
        // Descending by created_at, yet the null row is expected last, so nulls sort last
        // whichever direction is set.
        rows.setOrder("created_at", Descending);
        rows.replaceAll({row("a", "2024-01-01T10:00:00"), row("b", "2024-01-03T10:00:00"), row("c", QJsonValue::Null)});
        QCOMPARE(ids(rows.rows()), (QStringList {"b", "a", "c"})); // rows without a value last

        // An insert lands at its sorted position: d falls between b and a, not at either end.
        rows.applyInsert(row("d", "2024-01-02T10:00:00"));
        QCOMPARE(ids(rows.rows()), (QStringList {"b", "d", "a", "c"}));

        // An update both replaces the row's contents and re-sorts it; a's newer created_at moves
        // it to the front.
        rows.applyUpdate(row("a", "2024-01-04T10:00:00", "moved"));
        QCOMPARE(ids(rows.rows()), (QStringList {"a", "b", "d", "c"}));
        QCOMPARE(rows.rows().first().toObject().value("title").toString(), QString("moved"));

        // An update whose key is not present is added as a new row instead of being dropped.
        rows.applyUpdate(row("e", "2024-01-05T10:00:00")); // a row that just became visible
        QCOMPARE(ids(rows.rows()).first(), QString("e"));

        // applyDelete reports whether a row was removed; an unknown id and an object with no key
        // both return false.
        QVERIFY(rows.applyDelete({{"id", "b"}}));
        QVERIFY(!rows.applyDelete({{"id", "zzz"}}));
        QVERIFY(!rows.applyDelete({})); // no key at all matches nothing
        QCOMPARE(ids(rows.rows()), (QStringList {"e", "a", "d", "c"}));

        // setLimit trims what rows() returns, but the trimmed rows are kept: after e is deleted, d
        // moves up into view.
        rows.setLimit(2);
        QCOMPARE(ids(rows.rows()), (QStringList {"e", "a"}));
        QVERIFY(rows.applyDelete({{"id", "e"}}));
        QCOMPARE(ids(rows.rows()), (QStringList {"a", "d"})); // the hidden tail moves up
    }

    void compositeKeysAndNumbers()
    {
        StreamRows rows({"exam_id", "student_id"});
        rows.setOrder("score", Ascending);
        rows.replaceAll({QJsonObject {{"exam_id", "e"}, {"student_id", "s1"}, {"score", 10}},
            QJsonObject {{"exam_id", "e"}, {"student_id", "s2"}, {"score", 9.5}}});
        // Score 2 is now the lowest, so s1 moves first in ascending order; the size staying 2
        // shows the update matched on both key columns instead of adding a row.
        rows.applyUpdate({{"exam_id", "e"}, {"student_id", "s1"}, {"score", 2}});
        const auto list = rows.rows();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).toObject().value("student_id").toString(), QString("s1"));
        // A delete must carry every key column to match; exam_id alone removes nothing.
        QVERIFY(!rows.applyDelete({{"exam_id", "e"}})); // half a key is no key
    }

    void streamFollowsTheTable()
    {
        int restLoads = 0;
        QJsonArray table {row("n1", "2024-01-01T10:00:00"), row("n2", "2024-01-02T10:00:00")};
        // Counts every REST load and accepts only the select and order query the stream should
        // build from order("created_at", Descending); anything else gets a 400. The lambda
        // captures table by reference, so rows appended later show up in reloads.
        qmc::testing::LoopbackHttpServer rest([&](const Request &request) {
            ++restLoads;
            if (!request.target.startsWith("/rest/v1/notifications?select=%2A&order=created_at.desc.nullslast"))
                return Reply::json(400, "Bad Request", R"({"message":"unexpected"})");
            return Reply::json(200, "OK", QJsonDocument(table).toJson());
        });
        FakeRealtime realtime(rest);
        ClientOptions options;
        options.url = rest.url();
        options.anonKey = qmc::testing::fakeAnonKey();
        options.store = std::make_shared<MemorySessionStore>();
        // A 500 ms realtime timeout keeps the unanswered-join section below quick enough to fit
        // the test's timeouts.
        options.realtimeTimeout = std::chrono::milliseconds(500);
        Client client(options);

        auto stream = client.from("notifications").stream({"id"}).order("created_at", Descending).listen();
        QSignalSpy rows(stream.get(), &TableStream::rowsChanged);
        QSignalSpy errors(stream.get(), &TableStream::errorOccurred);
        QSignalSpy closed(stream.get(), &TableStream::closed);
        // The first rowsChanged carries the REST snapshot, already sorted newest first.
        QTRY_COMPARE(rows.size(), 1);
        QCOMPARE(ids(rows.last().first().toJsonArray()), (QStringList {"n2", "n1"}));
        QTRY_VERIFY(!realtime.m_joinRef.isEmpty());
        // The socket URL must carry the protocol version and the anon key as query items.
        QCOMPARE(QUrlQuery(realtime.m_requestUrl).queryItemValue("vsn"), QString("1.0.0"));
        QCOMPARE(QUrlQuery(realtime.m_requestUrl).queryItemValue("apikey"), options.anonKey);
        const auto join = realtime.received("phx_join").first();
        QVERIFY(join.value("topic").toString().startsWith("realtime:public:notifications:"));
        // The join's join_ref must equal its own ref.
        QCOMPARE(join.value("join_ref").toString(), join.value("ref").toString());
        const auto binding = join.value("payload")
                                 .toObject()
                                 .value("config")
                                 .toObject()
                                 .value("postgres_changes")
                                 .toArray()
                                 .first()
                                 .toObject();
        // One binding for every event type on public.notifications.
        QCOMPARE(binding, (QJsonObject {{"event", "*"}, {"schema", "public"}, {"table", "notifications"}}));
        // The join's access token is expected to equal the anon key.
        QCOMPARE(join.value("payload").toObject().value("access_token").toString(), options.anonKey);

        // Inserts, updates and deletes are applied to the local rows from the change payloads
        // alone; restLoads staying 1 shows no reload happens.
        realtime.change("INSERT", row("n3", "2024-01-03T10:00:00"));
        QTRY_COMPARE(rows.size(), 2);
        QCOMPARE(ids(rows.last().first().toJsonArray()), (QStringList {"n3", "n2", "n1"}));
        realtime.change("UPDATE", row("n1", "2024-01-04T10:00:00", "edited"), {{"id", "n1"}});
        QTRY_COMPARE(rows.size(), 3);
        QCOMPARE(ids(rows.last().first().toJsonArray()), (QStringList {"n1", "n3", "n2"}));
        realtime.change("DELETE", {}, {{"id", "unknown"}});
        realtime.change("DELETE", {}, {{"id", "n2"}});
        // Two deletes were pushed but only one signal is expected: deleting an unknown id emits
        // nothing.
        QTRY_COMPARE(rows.size(), 4); // the unknown delete emitted nothing
        QCOMPARE(ids(rows.last().first().toJsonArray()), (QStringList {"n1", "n3"}));
        QCOMPARE(restLoads, 1);

        // A lost connection is an error on the stream, not its end; the rejoin reloads.
        table.append(row("n9", "2024-01-09T10:00:00"));
        // n9 is added to the table before the drop, so the reload after reconnecting is visible as
        // n9 arriving first.
        realtime.drop();
        QTRY_VERIFY(errors.size() >= 1);
        QVERIFY(errors.first().first().toString().startsWith("RealtimeSubscribeException(status: channelError"));
        QTRY_COMPARE_WITH_TIMEOUT(restLoads, 2, 5000);
        QTRY_COMPARE(ids(stream->latest().value()).first(), QString("n9"));
        // The reconnect opens a second socket, and closed stays 0: a drop is reported, not
        // terminal.
        QCOMPARE(realtime.m_connections, 2);
        QCOMPARE(closed.size(), 0);

        // A join nobody answers times out, is reported, and is retried.
        realtime.m_answerJoins = false;
        const int errorsBefore = errors.size();
        // phx_error on the current join makes the client rejoin; with joins unanswered the rejoin
        // should fail with a timedOut error, and once joins are answered again a third load
        // follows.
        realtime.push("phx_error", {}, realtime.m_joinRef);
        QTRY_VERIFY_WITH_TIMEOUT(errors.size() > errorsBefore, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(errors.last().first().toString().contains("timedOut"), 5000);
        realtime.m_answerJoins = true;
        QTRY_COMPARE_WITH_TIMEOUT(restLoads, 3, 8000);

        // The server closing the channel ends the stream.
        realtime.push("phx_close", {}, realtime.m_joinRef);
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(stream->isClosed());
        // After phx_close the stream ignores further changes; the 100 ms wait gives any late
        // emission time to show up.
        const int emitted = rows.size();
        realtime.change("INSERT", row("n10", "2024-01-10T10:00:00"));
        QTest::qWait(100);
        QCOMPARE(rows.size(), emitted);
    }

    void droppedStreamLeavesItsChannel()
    {
        qmc::testing::LoopbackHttpServer rest([](const Request &) { return Reply::json(200, "OK", "[]"); });
        FakeRealtime realtime(rest);
        ClientOptions options;
        options.url = rest.url();
        options.anonKey = qmc::testing::fakeAnonKey();
        options.store = std::make_shared<MemorySessionStore>();
        Client client(options);
        auto stream = client.from("notifications").stream({"id"}).order("created_at").listen();
        QSignalSpy rows(stream.get(), &TableStream::rowsChanged);
        QTRY_COMPARE(rows.size(), 1);
        QTRY_VERIFY(!realtime.m_joinRef.isEmpty());
        QTest::qWait(50);
        const QString topic = realtime.m_topic;
        // Destroying the stream must make it leave its channel on the same topic it joined.
        stream.reset();
        QTRY_COMPARE(realtime.received("phx_leave").size(), 1);
        QCOMPARE(realtime.received("phx_leave").first().value("topic").toString(), topic);
    }

    void failedLoadEndsTheStream()
    {
        qmc::testing::LoopbackHttpServer rest([](const Request &) {
            return Reply::json(404, "Not Found",
                R"({"code":"PGRST205","details":null,"hint":null,"message":"Could not find the table 'public.nope' in the schema cache"})");
        });
        FakeRealtime realtime(rest);
        ClientOptions options;
        options.url = rest.url();
        options.anonKey = qmc::testing::fakeAnonKey();
        options.store = std::make_shared<MemorySessionStore>();
        Client client(options);
        auto stream = client.from("nope").stream({"id"}).listen();
        QSignalSpy errors(stream.get(), &TableStream::errorOccurred);
        QSignalSpy closed(stream.get(), &TableStream::closed);
        // A failing initial load ends the stream with exactly one error and a close.
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(errors.size(), 1);
        // The body's details is null, so the expected details text is the HTTP reason phrase,
        // while hint prints as null.
        QCOMPARE(errors.first().first().toString(),
            QString("PostgrestException(message: Could not find the table 'public.nope' in the schema cache, code: "
                    "PGRST205, "
                    "details: Not Found, hint: null)"));
        QVERIFY(stream->lastError());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, enough for sockets and signal spies.
QTEST_GUILESS_MAIN(TableStreamTest)
#include "tst_table_stream.moc"
