// How the client reports what a server or the network does wrong, against a scripted loopback server.
#include <supabase/client.h>
#include <supabase/errors.h>
#include <supabase/memory_session_store.h>

#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/test_jwt.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>

using namespace supabase;
using qmc::testing::await;
using Reply = qmc::testing::LoopbackHttpServer::Reply;
using Request = qmc::testing::LoopbackHttpServer::Request;

namespace {

// A session JSON with the given tokens, user u-1 and expires_in of 3600. It serves both as a
// stored session and as a scripted token reply.
QJsonObject sessionJson(const QString &accessToken, const QString &refreshToken)
{
    return {{"access_token", accessToken}, {"token_type", "bearer"}, {"expires_in", 3600},
        {"refresh_token", refreshToken}, {"user", QJsonObject {{"id", "u-1"}, {"email", "s@test.local"}}}};
}

// The n claim carries the current milliseconds, so two tokens made in the same second still differ
// as strings.
QString tokenExpiringIn(qint64 seconds)
{
    return qmc::testing::makeJwt({{"sub", "u-1"}, {"role", "authenticated"},
        {"exp", QDateTime::currentSecsSinceEpoch() + seconds}, {"n", QDateTime::currentMSecsSinceEpoch()}});
}

// Runs one kind of client call and returns the SupabaseException's text, or "no failure" when the
// call succeeds. Exceptions of any other type propagate out of the test.
QString failureText(Client &client, const QString &call)
{
    try {
        if (call == "rest")
            await(client.from("exams").select().execute());
        else if (call == "single")
            await(client.from("exams").select().eq("id", "x").single());
        else if (call == "maybeSingle")
            await(client.from("exams").select().maybeSingle());
        else if (call == "count")
            await(client.from("exams").count());
        else if (call == "auth")
            await(client.auth().signInWithPassword("s@test.local", "wrong"));
        else if (call == "storage")
            await(client.storage().from("banners").uploadBinary("a.jpg", "bytes"));
        else if (call == "function")
            await(client.functions().invoke("send-fcm", {{"record", QJsonObject {}}}));
        return "no failure";
    } catch (const SupabaseException &error) {
        return error.toString();
    }
}

} // namespace

class ClientFailuresTest : public QObject
{
    Q_OBJECT

private:
    // Clients here use a fake anonymous key, a memory store unless one is given, a 5-second
    // default timeout and autoRefreshToken off. tickerRefreshesShortlyBeforeExpiry builds its own
    // client without that last setting.
    std::unique_ptr<Client> clientFor(const QUrl &url, std::shared_ptr<SessionStore> store = {},
        std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        ClientOptions options;
        options.url = url;
        options.anonKey = qmc::testing::fakeAnonKey();
        options.store = store ? store : std::make_shared<MemorySessionStore>();
        options.timeout = timeout;
        options.autoRefreshToken = false;
        return Client::create(options);
    }

private slots:
    // Each row scripts one server answer and the exact exception text the call must raise. The
    // rows show how status, reason phrase, content type and body feed each service's message, code
    // and detail fields.
    void serverAnswersBecomeTypedErrors_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        const QByteArray json = "application/json; charset=utf-8";
        // A JSON error body supplies message and code. Details falls back to the reason phrase
        // because the body's details is null.
        QTest::newRow("expired token")
            << "rest" << 401 << QByteArray("Unauthorized") << json
            << QByteArray(R"({"code":"PGRST303","details":null,"hint":null,"message":"JWT expired"})")
            << "PostgrestException(message: JWT expired, code: PGRST303, details: Unauthorized, hint: null)";
        // A body that is not JSON becomes the message, and the status becomes the code.
        QTest::newRow("server error, text body")
            << "rest" << 500 << QByteArray("Internal Server Error") << QByteArray("text/plain") << QByteArray("boom")
            << "PostgrestException(message: boom, code: 500, details: Internal Server Error, hint: null)";
        // A 200 answer whose body is not JSON still counts as an error.
        QTest::newRow("success with a body that is not JSON")
            << "rest" << 200 << QByteArray("OK") << QByteArray("text/html") << QByteArray("<html>proxy</html>")
            << "PostgrestException(message: <html>proxy</html>, code: 200, details: OK, hint: null)";
        QTest::newRow("details and hint kept")
            << "rest" << 409 << QByteArray("Conflict") << json
            << QByteArray(R"({"code":"23505","details":"Key exists.","hint":"Try another","message":"duplicate key"})")
            << "PostgrestException(message: duplicate key, code: 23505, details: Key exists., hint: Try another)";
        QTest::newRow("single with no row")
            << "single" << 406 << QByteArray("Not Acceptable") << json
            << QByteArray(
                   R"({"code":"PGRST116","details":"The result contains 0 rows","hint":null,"message":"Cannot coerce the result to a single JSON object"})")
            << "PostgrestException(message: Cannot coerce the result to a single JSON object, code: PGRST116, details: "
               "The result contains 0 rows, hint: null)";
        // Two rows where at most one is allowed fail, even though the server answered 200.
        QTest::newRow("maybeSingle with two rows")
            << "maybeSingle" << 200 << QByteArray("OK") << json << QByteArray(R"([{"id":"a"},{"id":"b"}])")
            << "PostgrestException(message: JSON object requested, multiple (or no) rows returned, code: PGRST116, "
               "details: The result contains 2 rows, hint: null)";
        // An empty body leaves the reason phrase as the message and the status as the code.
        QTest::newRow("count refused")
            << "count" << 401 << QByteArray("Unauthorized") << json << QByteArray()
            << "PostgrestException(message: Unauthorized, code: 401, details: Unauthorized, hint: null)";
        QTest::newRow("wrong password")
            << "auth" << 400 << QByteArray("Bad Request") << json
            << QByteArray(R"({"code":"invalid_credentials","message":"Invalid login credentials"})")
            << "AuthException(message: Invalid login credentials, statusCode: 400, errorCode: invalid_credentials)";
        // error_description becomes the message when message is absent, and errorCode is null
        // without a code field.
        QTest::newRow("legacy auth error shape")
            << "auth" << 400 << QByteArray("Bad Request") << json
            << QByteArray(R"({"error":"invalid_grant","error_description":"Invalid login credentials"})")
            << "AuthException(message: Invalid login credentials, statusCode: 400, errorCode: null)";
        QTest::newRow("auth server down")
            << "auth" << 502 << QByteArray("Bad Gateway") << QByteArray("text/html") << QByteArray("<h1>502</h1>")
            << "AuthException(message: <h1>502</h1>, statusCode: 502, errorCode: null)";
        // The body's statusCode 409 is reported instead of the HTTP status 400.
        QTest::newRow("duplicate object")
            << "storage" << 400 << QByteArray("Bad Request") << json
            << QByteArray(
                   R"({"statusCode":"409","code":"ResourceAlreadyExists","error":"Duplicate","message":"The resource already exists"})")
            << "StorageException(message: The resource already exists, statusCode: 409, error: Duplicate)";
        // Function errors keep the raw body as details, whether or not it is JSON.
        QTest::newRow("function error")
            << "function" << 400 << QByteArray("Bad Request") << json << QByteArray(R"({"error":"bad exam"})")
            << R"(FunctionException(status: 400, details: {"error":"bad exam"}, reasonPhrase: Bad Request))";
        QTest::newRow("function error, text")
            << "function" << 500 << QByteArray("Internal Server Error") << QByteArray("text/plain")
            << QByteArray("crashed")
            << "FunctionException(status: 500, details: crashed, reasonPhrase: Internal Server Error)";
    }

    void serverAnswersBecomeTypedErrors()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // Every request gets the same scripted answer. The lambda captures the fetched values by
        // reference, and those values outlive the server.
        qmc::testing::LoopbackHttpServer server([&](const Request &) {
            Reply reply;
            reply.status = status;
            reply.reason = reason;
            reply.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
            reply.body = body;
            return reply;
        });
        auto client = clientFor(server.url());
        QCOMPARE(failureText(*client, call), expected);
    }

    void transportFailuresAreNetworkExceptions()
    {
        // Listening and then closing again yields a port that is most likely unused, so connecting
        // to it is refused.
        QTcpServer placeholder;
        placeholder.listen(QHostAddress::LocalHost, 0);
        const QUrl deadUrl(QString("http://127.0.0.1:%1").arg(placeholder.serverPort()));
        placeholder.close();
        auto refused = clientFor(deadUrl);
        QCOMPARE(failureText(*refused, "rest"), QString("NetworkException(message: Connection refused)"));
        QVERIFY(failureText(*refused, "auth").startsWith("NetworkException(message: "));

        qmc::testing::LoopbackHttpServer hanging([](const Request &) { return Reply::hang(); });
        // A 300 ms timeout against a server that never answers, so the call must end in a timeout.
        auto slow = clientFor(hanging.url(), {}, std::chrono::milliseconds(300));
        const QString timedOut = failureText(*slow, "function");
        QVERIFY2(
            timedOut.startsWith("NetworkException(message: ") && timedOut.contains("timed out"), qPrintable(timedOut));

        // Close aborts the socket after the request is read, so the upload sees the connection
        // drop.
        qmc::testing::LoopbackHttpServer closing([](const Request &) { return Reply::close(); });
        auto dropped = clientFor(closing.url());
        QVERIFY(failureText(*dropped, "storage").startsWith("NetworkException(message: "));
    }

    void successfulAnswers()
    {
        qmc::testing::LoopbackHttpServer server([](const Request &request) {
            // count arrives as HEAD. The total after the slash in Content-Range, 42 in 0-24/42, is
            // what count returns.
            if (request.method == "HEAD") {
                Reply reply = Reply::json(200, "OK", {});
                reply.headers.append(qMakePair(QByteArray("Content-Range"), QByteArray("0-24/42")));
                return reply;
            }
            if (request.target.startsWith("/functions/"))
                return Reply::json(200, "OK", R"({"successCount":3,"failureCount":0})");
            // The none table answers an empty array, so maybeSingle yields nullopt.
            if (request.target.startsWith("/rest/v1/none"))
                return Reply::json(200, "OK", "[]");
            return Reply::json(200, "OK", R"([{"id":"a","n":7}])");
        });
        auto client = clientFor(server.url());
        QCOMPARE(await(client->from("students").count()), 42);
        QCOMPARE(await(client->from("none").select().maybeSingle()), std::nullopt);
        QCOMPARE(await(client->from("exams").select().maybeSingle())->value("n").toInt(), 7);
        const auto response = await(client->functions().invoke("send-fcm", {{"record", QJsonObject {}}}));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.data.toObject().value("successCount").toInt(), 3);

        // The first recorded request is the count. With no session, the anonymous key is sent both
        // as apikey and as the bearer token.
        const auto requests = server.requests();
        const Request &rest = requests.at(0);
        QCOMPARE(rest.headers.value("apikey"), qmc::testing::fakeAnonKey().toUtf8());
        QCOMPARE(rest.headers.value("authorization"), "Bearer " + qmc::testing::fakeAnonKey().toUtf8());
        QVERIFY(rest.headers.value("x-client-info").startsWith("qmc-supabase-cpp/"));
        // The last request is the function call, a JSON POST carrying the compact body.
        const Request &function = requests.last();
        QCOMPARE(function.method, QByteArray("POST"));
        QCOMPARE(function.target, QByteArray("/functions/v1/send-fcm"));
        QCOMPARE(function.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(function.body, QByteArray(R"({"record":{}})"));
    }

    void uploadIsMultipartWithoutOverwrite()
    {
        qmc::testing::LoopbackHttpServer server([](const Request &) {
            return Reply::json(200, "OK", R"({"Id":"1","Key":"exam_assets/question_images/1_a b.png"})");
        });
        auto client = clientFor(server.url());
        // The template keeps the .png suffix, which gives the file part the content type
        // image/png.
        QTemporaryFile file(QDir::tempPath() + "/upload-XXXXXX.png");
        QVERIFY(file.open());
        file.write("\x89PNG\r\n\x1a\n-bytes");
        file.flush();
        const QString key
            = await(client->storage().from("exam_assets").upload("question_images/1_a b.png", file.fileName()));
        // The result matches the Key field of the scripted answer.
        QCOMPARE(key, QString("exam_assets/question_images/1_a b.png"));
        const Request request = server.requests().first();
        // The space in the object path is percent-encoded in the request target, while the
        // returned key keeps it raw.
        QCOMPARE(request.target, QByteArray("/storage/v1/object/exam_assets/question_images/1_a%20b.png"));
        // upload sends x-upsert false, so an existing object is not replaced.
        QCOMPARE(request.headers.value("x-upsert"), QByteArray("false"));
        QVERIFY(request.headers.value("content-type").startsWith("multipart/form-data; boundary="));
        QVERIFY(request.body.contains("name=\"cacheControl\"\r\n\r\n3600"));
        QVERIFY(request.body.contains("content-type: image/png"));
        QVERIFY(request.body.contains("-bytes"));

        // remove sends DELETE to the bucket path, with the object paths listed as prefixes in a
        // JSON body.
        await(client->storage().from("banners").remove({"banners/1_x.jpg"}));
        const Request removal = server.requests().last();
        QCOMPARE(removal.method, QByteArray("DELETE"));
        QCOMPARE(removal.target, QByteArray("/storage/v1/object/banners"));
        QCOMPARE(removal.body, QByteArray(R"({"prefixes":["banners/1_x.jpg"]})"));
    }

    void sessionAboutToExpireIsRefreshedBeforeRequest()
    {
        const QString fresh = tokenExpiringIn(3600);
        // Refresh requests receive a session with access token fresh and refresh token r-2. Every
        // other request receives an empty row list.
        qmc::testing::LoopbackHttpServer server([&](const Request &request) {
            if (request.target.startsWith("/auth/v1/token?grant_type=refresh_token"))
                return Reply::json(200, "OK", QJsonDocument(sessionJson(fresh, "r-2")).toJson());
            return Reply::json(200, "OK", "[]");
        });
        auto store = std::make_shared<MemorySessionStore>();
        // sb-127-auth-token is the key this client reads its session from and writes it back to,
        // as the later store reads confirm.
        store->write("sb-127-auth-token", QJsonDocument(sessionJson(tokenExpiringIn(3600), "r-1")).toJson());
        auto client = clientFor(server.url(), store);
        QStringList events;
        await(client->initialize());
        client->auth().onAuthStateChange(this, [&](const AuthState &state) { events.append(toString(state.event)); });
        // The handler is attached after initialize yet still sees INITIAL_SESSION, so subscribing
        // delivers the latest state.
        QCOMPARE(events, QStringList {"INITIAL_SESSION"});
        QVERIFY(server.requests().isEmpty()); // a valid session needs no refresh at start

        // The session now expires within the 30-second margin: the next request refreshes first.
        Session expiring = *client->auth().currentSession();
        // A second client over the same store starts from a token 20 seconds from expiry. It
        // refreshes during initialize, before its first REST call.
        store->write("sb-127-auth-token",
            QJsonDocument([&] {
                auto json = sessionJson(tokenExpiringIn(20), "r-1");
                return json;
            }())
                .toJson());
        auto second = clientFor(server.url(), store);
        await(second->initialize());
        QCOMPARE(toString(second->auth().lastState()->event), QString("TOKEN_REFRESHED"));
        await(second->from("exams").select().execute());
        const auto requests = server.requests();
        // Exactly two requests: the refresh sending stored refresh token r-1, then the query
        // carrying the refreshed access token.
        QCOMPARE(requests.size(), 2);
        QVERIFY(requests.at(0).target.startsWith("/auth/v1/token?grant_type=refresh_token"));
        QCOMPARE(requests.at(0).headers.value("x-supabase-api-version"), QByteArray("2024-01-01"));
        QCOMPARE(
            QJsonDocument::fromJson(requests.at(0).body).object().value("refresh_token").toString(), QString("r-1"));
        QCOMPARE(requests.at(1).headers.value("authorization"), "Bearer " + fresh.toUtf8());
        // The refreshed session, with refresh token r-2, has been written back to the store.
        QCOMPARE(QJsonDocument::fromJson(store->read("sb-127-auth-token")->toUtf8())
                     .object()
                     .value("refresh_token")
                     .toString(),
            QString("r-2"));
        Q_UNUSED(expiring)
    }

    void refreshFailureSignsOutButNetworkFailureKeepsSession()
    {
        // Every request, refresh included, is refused with refresh_token_not_found.
        qmc::testing::LoopbackHttpServer server([](const Request &) {
            return Reply::json(400, "Bad Request",
                R"({"code":"refresh_token_not_found","message":"Invalid Refresh Token: Refresh Token Not Found"})");
        });
        auto store = std::make_shared<MemorySessionStore>();
        // The stored session expired a minute ago, so initialize has to try a refresh.
        const QString persisted = QJsonDocument(sessionJson(tokenExpiringIn(-60), "r-1")).toJson();
        store->write("sb-127-auth-token", persisted);

        QTcpServer placeholder;
        placeholder.listen(QHostAddress::LocalHost, 0);
        const QUrl deadUrl(QString("http://127.0.0.1:%1").arg(placeholder.serverPort()));
        placeholder.close();
        auto offline = clientFor(deadUrl, store);
        await(offline->initialize()); // must not throw although nothing answers
        // With nothing answering, the expired session stays both in memory and in the store, and
        // calls fail as network errors.
        QVERIFY(offline->auth().currentSession().has_value());
        QVERIFY(store->read("sb-127-auth-token").has_value());
        QVERIFY(failureText(*offline, "rest").startsWith("NetworkException"));

        auto client = clientFor(server.url(), store);
        QList<AuthState> states;
        connect(
            &client->auth(), &AuthClient::stateChanged, this, [&](const AuthState &state) { states.append(state); });
        await(client->initialize());
        // Against a server that rejects the refresh token, initialize first reports the stored
        // session and then signs out. This clears both the in-memory session and the store.
        QCOMPARE(states.size(), 2);
        QCOMPARE(toString(states.at(0).event), toString(AuthChangeEvent::InitialSession));
        QVERIFY(states.at(0).session.has_value());
        QCOMPARE(toString(states.at(1).event), toString(AuthChangeEvent::SignedOut));
        QVERIFY(!client->auth().currentSession());
        QVERIFY(!store->read("sb-127-auth-token"));
    }

    void tickerRefreshesShortlyBeforeExpiry()
    {
        // Each refresh answers a new one-hour token with refresh token r-2.
        qmc::testing::LoopbackHttpServer server([](const Request &) {
            return Reply::json(200, "OK", QJsonDocument(sessionJson(tokenExpiringIn(3600), "r-2")).toJson());
        });
        auto store = std::make_shared<MemorySessionStore>();
        // 35 s left: three whole ticks, so nothing at start; the next tick finds fewer.
        store->write("sb-127-auth-token", QJsonDocument(sessionJson(tokenExpiringIn(35), "r-1")).toJson());
        ClientOptions options;
        options.url = server.url();
        options.anonKey = qmc::testing::fakeAnonKey();
        options.store = store;
        Client client(options);
        await(client.initialize());
        QVERIFY(server.requests().isEmpty());
        QSignalSpy states(&client.auth(), &AuthClient::stateChanged);
        // Waits up to 15 seconds for the ticker's refresh to show up as the single state change.
        QTRY_COMPARE_WITH_TIMEOUT(states.size(), 1, 15000);
        QCOMPARE(toString(states.first().first().value<AuthState>().event), QString("TOKEN_REFRESHED"));
        QCOMPARE(client.auth().currentSession()->refreshToken, QString("r-2"));
    }

    void userCallsCarryTheAccessToken()
    {
        const QString token = tokenExpiringIn(3600);
        qmc::testing::LoopbackHttpServer server([&](const Request &request) {
            // The token endpoint answers the sign-in, and every other request gets a user object.
            if (request.target.startsWith("/auth/v1/token"))
                return Reply::json(200, "OK", QJsonDocument(sessionJson(token, "r-1")).toJson());
            return Reply::json(200, "OK", R"({"id":"u-1","email":"s@test.local"})");
        });
        auto client = clientFor(server.url());
        // Three requests: the sign-in, then updateUser as PUT and getUser as GET. Both of the last
        // two carry the signed-in access token.
        await(client->auth().signInWithPassword("s@test.local", "pw"));
        await(client->auth().updateUser({{"password", "new"}}));
        QCOMPARE(await(client->auth().getUser()).email, QString("s@test.local"));
        const auto requests = server.requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(1).method, QByteArray("PUT"));
        QCOMPARE(requests.at(2).method, QByteArray("GET"));
        QCOMPARE(requests.at(1).headers.value("authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(requests.at(2).headers.value("authorization"), "Bearer " + token.toUtf8());
    }

    void unreadablePersistedSessionIsRemoved()
    {
        auto store = std::make_shared<MemorySessionStore>();
        // The stored text is not JSON. initialize reports INITIAL_SESSION with no session and
        // deletes the entry.
        store->write("sb-127-auth-token", "{not json");
        auto client = clientFor(QUrl("http://127.0.0.1:9"), store);
        await(client->initialize());
        QCOMPARE(toString(client->auth().lastState()->event), QString("INITIAL_SESSION"));
        QVERIFY(!client->auth().lastState()->session);
        QVERIFY(!store->read("sb-127-auth-token"));
    }
};

// Runs without a GUI application, since the tests need only the event loop and networking.
QTEST_GUILESS_MAIN(ClientFailuresTest)
#include "tst_client_failures.moc"
