/*
 * Tests for the realtime websocket channel: a client joins a table-change channel, and rows
 * written over REST are checked to come back as change events. The RealtimeHttpTest suite starts
 * one demo server, signs in the demo administrator and a student, and gives each test its own
 * topic suffix. Inserts go through REST as the administrator, and each event's record is compared
 * with the REST reply. Other cases cover array framing, bad input, leaving, revoked access,
 * handshake refusal and token expiry, each on the suite server or a dedicated one.
 */
#include "realtime_ws_client.h"
#include "server_process.h"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <regex>

using namespace qmc::server::testing;
namespace json = boost::json;
using namespace std::chrono_literals;

namespace {

// Builds a phx_join that uses ref as both ref and join_ref and subscribes to every event on
// public.notifications. The caller's token goes in payload.access_token. Broadcast and presence
// are turned off.
json::value joinMessage(const std::string &topic, const std::string &token, const std::string &ref = "1")
{
    return json::parse(R"({"topic":")" + topic + R"(","event":"phx_join","ref":")" + ref + R"(","join_ref":")" + ref
        + R"(","payload":{"config":{"broadcast":{"ack":false,"self":false},"presence":{"key":"","enabled":false},
          "postgres_changes":[{"event":"*","schema":"public","table":"notifications"}],"private":false},
          "access_token":")"
        + token + R"("}})");
}

class RealtimeHttpTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<TempDir>();
        s_server = startDemoServer(s_dir->path());
        s_admin = signIn(*s_server, kDemoAdminEmail, kDemoAdminPassword).token;
        s_student = signIn(*s_server, "asha@quillmoor.test", kDemoStudentPassword).token;
    }
    static void TearDownTestSuite()
    {
        s_server.reset();
        s_dir.reset();
    }

    static json::object insertNotification(const std::string &title)
    {
        // The reply is asked for as a single object, so tests can compare it field by field with
        // the realtime record.
        auto reply = httpRequest(s_server->port(), "POST", "/rest/v1/notifications?select=*",
            {{"apikey", s_server->anonKey()}, {"Authorization", "Bearer " + s_admin},
                {"Content-Type", "application/json"}, {"Prefer", "return=representation"},
                {"Accept", "application/vnd.pgrst.object+json"}},
            R"({"title":")" + title + R"(","message":"m","created_at":"2026-12-16T15:04:05.250"})");
        EXPECT_EQ(reply.status, 201) << reply.body;
        return reply.json().as_object();
    }

    // Joins and returns the binding id from the reply, after the "Subscribed to PostgreSQL" notice.
    static std::int64_t subscribe(RealtimeWsClient &client, const std::string &topic, const std::string &token)
    {
        // A join must first get a phx_reply with status "ok" and one binding, then a system
        // notice. EXPECT is used instead of ASSERT because ASSERT can only be used in functions
        // that return void. A failed join returns 0.
        client.send(joinMessage(topic, token));
        auto reply = client.nextEvent("phx_reply");
        EXPECT_TRUE(reply);
        if (!reply)
            return 0;
        EXPECT_EQ(reply->at("payload").at("status"), "ok") << json::serialize(*reply);
        const auto &bindings = reply->at("payload").at("response").at("postgres_changes").as_array();
        EXPECT_EQ(bindings.size(), 1u);
        auto system = client.nextEvent("system");
        EXPECT_TRUE(system);
        if (system) {
            EXPECT_EQ(system->at("payload").at("message"), "Subscribed to PostgreSQL");
        }
        return bindings.empty() ? 0 : bindings[0].at("id").as_int64();
    }

    static inline std::unique_ptr<TempDir> s_dir;
    static inline std::unique_ptr<ServerProcess> s_server;
    static inline std::string s_admin;
    static inline std::string s_student;
};

TEST_F(RealtimeHttpTest, RestInsertReachesStudentButNotAnonymousSubscriber)
{
    RealtimeWsClient student(s_server->port(), s_server->anonKey());
    RealtimeWsClient anonymous(s_server->port(), s_server->anonKey());
    // The student is allowed to read notifications, while the anonymous key is not. The same
    // insert should reach only the first client.
    const auto id = subscribe(student, "realtime:public:notifications:0", s_student);
    subscribe(anonymous, "realtime:public:notifications:0", s_server->anonKey());

    const auto row = insertNotification("Holiday on Friday");
    auto event = student.nextEvent("postgres_changes");
    ASSERT_TRUE(event);
    // Change events have a null ref and list the binding ids they match.
    EXPECT_TRUE(event->at("ref").is_null());
    const auto &payload = event->at("payload");
    EXPECT_EQ(payload.at("ids"), json::array({id}));
    const auto &data = payload.at("data");
    EXPECT_EQ(data.at("type"), "INSERT");
    EXPECT_EQ(data.at("table"), "notifications");
    // commit_timestamp must be UTC with exactly three fractional digits and a trailing Z.
    EXPECT_EQ(data.at("record"), row) << "realtime rows render exactly as the REST reply";
    EXPECT_TRUE(std::regex_match(
        std::string(data.at("commit_timestamp").as_string()), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
    EXPECT_FALSE(data.at("columns").as_array().empty());

    // The wait is bounded at 300 ms, so a missing event fails fast instead of hanging.
    EXPECT_FALSE(anonymous.nextEvent("postgres_changes", 300ms)) << "anonymous callers may not read notifications";
}

TEST_F(RealtimeHttpTest, UpdateAndDeleteCarryThePrimaryKeyInOldRecord)
{
    RealtimeWsClient client(s_server->port(), s_server->anonKey());
    subscribe(client, "realtime:public:notifications:1", s_student);
    const auto row = insertNotification("To be changed");
    // The insert event is read first, so the next postgres_changes event is the update.
    ASSERT_TRUE(client.nextEvent("postgres_changes"));
    const std::string filter = "/rest/v1/notifications?id=eq." + std::string(row.at("id").as_string());
    const std::map<std::string, std::string> headers {
        {"apikey", s_server->anonKey()}, {"Authorization", "Bearer " + s_admin}, {"Content-Type", "application/json"}};
    ASSERT_LT(httpRequest(s_server->port(), "PATCH", filter, headers, R"({"title":"Changed"})").status, 300);
    auto update = client.nextEvent("postgres_changes");
    ASSERT_TRUE(update);
    EXPECT_EQ(update->at("payload").at("data").at("type"), "UPDATE");
    EXPECT_EQ(update->at("payload").at("data").at("record").at("title"), "Changed");
    // old_record carries only the primary key, for both UPDATE and DELETE. A DELETE event has no
    // record field.
    EXPECT_EQ(update->at("payload").at("data").at("old_record"), json::object({{"id", row.at("id")}}));

    ASSERT_LT(httpRequest(s_server->port(), "DELETE", filter, headers).status, 300);
    auto removed = client.nextEvent("postgres_changes");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->at("payload").at("data").at("type"), "DELETE");
    EXPECT_FALSE(removed->at("payload").at("data").as_object().contains("record"));
    EXPECT_EQ(removed->at("payload").at("data").at("old_record"), json::object({{"id", row.at("id")}}));
}

TEST_F(RealtimeHttpTest, ArrayFramingForProtocolTwo)
{
    RealtimeWsClient client(s_server->port(), s_server->anonKey(), "2.0.0");
    // Protocol 2.0.0 frames messages as arrays of join_ref, ref, topic, event and payload. So
    // index 0 is the join ref and index 3 is the event.
    client.sendText(R"(["1","1","realtime:public:notifications:2","phx_join",{"config":{"postgres_changes":
        [{"event":"INSERT","schema":"public","table":"notifications"}]},"access_token":")"
        + s_student + R"("}])");
    auto reply = client.next();
    ASSERT_TRUE(reply && reply->is_array()) << (reply ? json::serialize(*reply) : "");
    EXPECT_EQ(reply->as_array()[3], "phx_reply");
    EXPECT_EQ(reply->as_array()[0], "1");
    ASSERT_TRUE(client.next()); // system notice
    insertNotification("Array framed");
    auto event = client.next();
    ASSERT_TRUE(event && event->is_array());
    EXPECT_EQ(event->as_array()[3], "postgres_changes");
    EXPECT_EQ(event->as_array()[4].at("data").at("record").at("title"), "Array framed");

    // A heartbeat has a null join_ref, and the reply echoes the same array slots.
    client.sendText(R"([null,"9","phoenix","heartbeat",{}])");
    auto heartbeat = client.next();
    ASSERT_TRUE(heartbeat);
    EXPECT_EQ(*heartbeat, json::parse(R"([null,"9","phoenix","phx_reply",{"status":"ok","response":{}}])"));
}

TEST_F(RealtimeHttpTest, BadInputGetsErrorsAndTheSocketKeepsServing)
{
    RealtimeWsClient client(s_server->port(), s_server->anonKey());
    // Unparseable text gets an error reply, and the connection stays open for the messages that
    // follow.
    client.sendText("{not json");
    auto malformed = client.next();
    ASSERT_TRUE(malformed);
    EXPECT_EQ(malformed->at("payload").at("status"), "error");

    // A broadcast on a topic this socket never joined is answered with "unmatched topic".
    client.send(
        json::parse(R"({"topic":"realtime:public:notifications:9","event":"broadcast","payload":{},"ref":"2"})"));
    auto unmatched = client.next();
    ASSERT_TRUE(unmatched);
    EXPECT_EQ(unmatched->at("payload").at("response").at("reason"), "unmatched topic");

    // A join whose topic does not start with "realtime:" is refused.
    client.send(json::parse(R"({"topic":"elsewhere","event":"phx_join","payload":{},"ref":"3"})"));
    EXPECT_EQ(client.next()->at("payload").at("status"), "error");

    client.send(joinMessage("realtime:public:notifications:3", "not-a-jwt"));
    auto refused = client.next();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->at("payload").at("status"), "error");
    EXPECT_TRUE(refused->at("payload").at("response").at("reason").as_string().starts_with("InvalidJWTToken"));

    // The heartbeat still being answered shows the socket survived the earlier errors.
    client.send(json::parse(R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"7"})"));
    auto heartbeat = client.next();
    ASSERT_TRUE(heartbeat);
    EXPECT_EQ(*heartbeat,
        json::parse(R"({"topic":"phoenix","event":"phx_reply","payload":{"status":"ok","response":{}},"ref":"7"})"));
}

TEST_F(RealtimeHttpTest, LeaveAndBadAccessTokenEndTheChannel)
{
    RealtimeWsClient client(s_server->port(), s_server->anonKey());
    subscribe(client, "realtime:public:notifications:4", s_student);
    // Replacing the channel token with an invalid one gives an error system notice, then a
    // phx_close that carries the join ref.
    client.send(json::parse(
        R"({"topic":"realtime:public:notifications:4","event":"access_token","payload":{"access_token":"garbage"},"ref":"5","join_ref":"1"})"));
    auto system = client.nextEvent("system");
    ASSERT_TRUE(system);
    EXPECT_EQ(system->at("payload").at("status"), "error");
    auto closed = client.nextEvent("phx_close");
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->at("ref"), "1");

    // This join reuses join ref "1" on a new topic after the first channel closed.
    subscribe(client, "realtime:public:notifications:5", s_student);
    client.send(json::parse(
        R"({"topic":"realtime:public:notifications:5","event":"phx_leave","payload":{},"ref":"6","join_ref":"1"})"));
    auto left = client.nextEvent("phx_reply");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->at("ref"), "6");
    insertNotification("After leaving");
    // After phx_leave, inserts must not reach the client, checked with a 300 ms wait.
    EXPECT_FALSE(client.nextEvent("postgres_changes", 300ms));
}

TEST(RealtimeHandshake, RefusesMissingOrWrongApiKeyOverPlainHttp)
{
    TempDir dir;
    ServerProcess server(dir.path() / "data");
    // A plain HTTP upgrade request with no apikey gets 401 JSON. With a wrong key, the client's
    // handshake throws.
    auto missing = httpRequest(server.port(), "GET", "/realtime/v1/websocket?vsn=1.0.0",
        {{"Connection", "Upgrade"}, {"Upgrade", "websocket"}, {"Sec-WebSocket-Version", "13"},
            {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}});
    EXPECT_EQ(missing.status, 401);
    EXPECT_EQ(missing.json().at("error"), "API key is missing");
    EXPECT_THROW(RealtimeWsClient(server.port(), "wrong-key"), std::exception);
}

TEST(RealtimeExpiry, ChannelClosesWhenItsTokenExpires)
{
    TempDir dir;
    // The demo server is started with a value of 2 for --jwt-expiry. The token signed in below
    // then expires within the 5 s waits.
    const auto started = startDemoServer(dir.path(), {"--jwt-expiry", "2"});
    const ServerProcess &server = *started;
    auto reply = httpRequest(server.port(), "POST", "/auth/v1/token?grant_type=password",
        {{"apikey", server.anonKey()}, {"Content-Type", "application/json"}},
        R"({"email":"asha@quillmoor.test","password":"Student@123"})");
    ASSERT_EQ(reply.status, 200) << reply.body;
    RealtimeWsClient client(server.port(), server.anonKey());
    client.send(
        joinMessage("realtime:public:notifications:0", std::string(reply.json().at("access_token").as_string())));
    ASSERT_EQ(client.nextEvent("phx_reply")->at("payload").at("status"), "ok");
    auto system = client.nextEvent("system", 5s);
    ASSERT_TRUE(system);
    // The first system notice may be the subscription notice with status "ok". In that case the
    // expiry notice is the next one.
    if (system->at("payload").at("status") == "ok")
        system = client.nextEvent("system", 5s);
    ASSERT_TRUE(system);
    EXPECT_TRUE(system->at("payload").at("message").as_string().starts_with("Token has expired"));
    auto closed = client.nextEvent("phx_close", 2s);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->at("ref"), "1");
}

} // namespace
