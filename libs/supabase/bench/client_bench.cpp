// Prints what the client costs over a bare QNetworkAccessManager, and how fast a realtime
// change reaches a stream, both against a local qmc_server. Figures are printed, never asserted.
#include <supabase/supabase.h>

#include "http_request.h"
#include "support/await.h"
#include "support/test_server.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace supabase;
using qmc::testing::await;

namespace {

// Number of timed selects per path; each path also gets 50 untimed warm-up requests first.
constexpr int requestCount = 1000;
// Number of insert-to-stream latency samples that feed the percentiles below.
constexpr int realtimeSamples = 50;

// Sends the same GET count times, each one awaited before the next. The unique_ptr deletes every
// reply, and readAll drains the body so the measured cost covers the full response.
QCoro::Task<> bareLoop(QNetworkAccessManager &manager, QNetworkRequest request, int count)
{
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        co_await qCoro(reply.get()).waitForFinished();
        if (reply->error() != QNetworkReply::NoError)
            throw Exception(reply->errorString());
        reply->readAll();
    }
}

// The client-side counterpart: builds and runs the same single-row select on each pass.
QCoro::Task<> clientLoop(Client &client, QString id, int count)
{
    for (int i = 0; i < count; ++i)
        co_await client.from("useful_links").select().eq("id", id).single();
}

double percentile(QList<double> values, double fraction)
{
    // Takes the list by value, so sorting leaves the caller's samples untouched.
    std::sort(values.begin(), values.end());
    // The index is fraction times size, clamped to the last element. With 50 samples, 0.5 picks
    // index 25 and 0.95 picks 47; 1.0 gives 50, clamped to 49, the maximum.
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(fraction * values.size())));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("QMC_SERVER_BIN"))
        qputenv("QMC_SERVER_BIN", (QCoreApplication::applicationDirPath() + "/qmc_server").toUtf8());
    qmc::testing::TestServer server;
    if (!server.start()) {
        std::printf("benchmark skipped: %s\n", qPrintable(server.error()));
        // A server that cannot start skips the benchmark with status 0 rather than failing.
        return 0;
    }

    Client client(server.clientOptions());
    await(client.initialize());
    // Signing in as admin creates the session whose access token the bare request reuses below.
    await(client.auth().signInWithPassword(server.adminEmail(), server.adminPassword()));
    const QJsonObject link = await(client.from("useful_links")
                                       .insert(QJsonObject {{"title", "Bench"}, {"primary_url", "https://example.org"}})
                                       .select()
                                       .single());
    // The inserted row's id is the key every timed select looks up.
    const QString id = link.value("id").toString();

    QNetworkAccessManager manager;
    // The bare request copies the URL and headers from the client's own request, so both paths
    // send the same query.
    auto request = client.from("useful_links").select().eq("id", id).toSingleRequest();
    QNetworkRequest bare(request.url);
    for (const auto &[name, value] : request.headers)
        bare.setRawHeader(name, value);
    bare.setRawHeader("apikey", client.anonKey().toUtf8());
    // The bare path adds the apikey and bearer headers by hand, relying on the sign-in above
    // having left a current session.
    bare.setRawHeader("Authorization", "Bearer " + client.auth().currentSession()->accessToken.toUtf8());

    // Warm both paths (connections, server caches) before measuring.
    await(bareLoop(manager, bare, 50));
    await(clientLoop(client, id, 50));
    QElapsedTimer timer;
    timer.start();
    await(bareLoop(manager, bare, requestCount));
    // Dividing nsecsElapsed by 1e6 gives milliseconds with sub-millisecond precision.
    const double bareMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    await(clientLoop(client, id, requestCount));
    const double clientMs = timer.nsecsElapsed() / 1e6;
    std::printf("single-row selects: %d sequential requests\n", requestCount);
    std::printf("  bare QNetworkAccessManager: %8.1f ms (%.3f ms/request)\n", bareMs, bareMs / requestCount);
    std::printf("  supabase client:            %8.1f ms (%.3f ms/request)\n", clientMs, clientMs / requestCount);
    std::printf("  ratio client/bare:          %8.2fx (target <= 1.3x)\n", clientMs / bareMs);

    auto stream = client.from("notifications").stream({"id"}).order("created_at", Descending).listen();
    // Sampling starts only once the stream has delivered its first rows and the realtime
    // connection is up, after waiting at most 10 s.
    if (!QTest::qWaitFor([&] { return stream->latest().has_value() && client.realtime().isConnected(); }, 10000)) {
        std::printf("realtime latency skipped: the stream did not start\n");
        return 0;
    }
    // A further half second passes before the first sample.
    QTest::qWait(500);
    QList<double> latencies;
    for (int i = 0; i < realtimeSamples; ++i) {
        const QString title = QString("bench-%1").arg(i);
        bool seen = false;
        QElapsedTimer latency;
        // The lambda captures title and seen by reference, so the connection is dropped at the end
        // of each iteration, before those locals go away.
        auto connection = QObject::connect(stream.get(), &TableStream::rowsChanged, [&](const QJsonArray &rows) {
            for (const auto &row : rows) {
                if (row.toObject().value("title").toString() == title)
                    seen = true;
            }
        });
        // Timing starts before the REST insert, so each sample includes the insert round trip as
        // well as the realtime delivery.
        latency.start();
        await(client.from("notifications")
                  .insert(QJsonObject {{"title", title}, {"message", "m"},
                      {"created_at", QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz")}}));
        // A sample that does not arrive within 5 s ends the benchmark with status 0 and no
        // percentiles.
        if (!QTest::qWaitFor([&] { return seen; }, 5000)) {
            std::printf("realtime latency: insert %d never reached the stream\n", i);
            return 0;
        }
        latencies.append(latency.nsecsElapsed() / 1e6);
        QObject::disconnect(connection);
    }
    std::printf("realtime: REST insert into \"notifications\" until the stream emits, %d samples\n", realtimeSamples);
    std::printf("  p50 %.2f ms, p95 %.2f ms, max %.2f ms (target p50 <= 20 ms)\n", percentile(latencies, 0.5),
        percentile(latencies, 0.95), percentile(latencies, 1.0));
    return 0;
}
