#include "fcm_stand_in.h"
#include "server_process.h"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <fstream>

using namespace qmc::server::testing;
namespace json = boost::json;

namespace {

class SendFcmTest : public ::testing::Test
{
protected:
    // A demo server, optionally pushing through the stand-in, with two registered devices.
    void start(std::vector<std::string> extra)
    {
        m_server = startDemoServer(m_dir.path(), extra);
        m_admin = signIn(*m_server, kDemoAdminEmail, kDemoAdminPassword);
        m_asha = signIn(*m_server, "asha@quillmoor.test", kDemoStudentPassword);
        m_rohan = signIn(*m_server, "rohan@quillmoor.test", kDemoStudentPassword);
        registerDevice(m_asha, "device-a");
        registerDevice(m_rohan, "gone-b");
        registerDevice(m_rohan, "device-a"); // the same machine signed in as another student
    }

    std::map<std::string, std::string> headers(const std::string &token) const
    {
        return {{"apikey", m_server->anonKey()}, {"Authorization", "Bearer " + token},
            {"Content-Type", "application/json"}};
    }

    void registerDevice(const SignedIn &session, const std::string &fcmToken)
    {
        auto h = headers(session.token);
        h["Prefer"] = "resolution=merge-duplicates";
        auto reply = httpRequest(m_server->port(), "POST", "/rest/v1/user_devices?on_conflict=user_id,fcm_token", h,
            R"({"user_id":")" + session.userId + R"(","fcm_token":")" + fcmToken
                + R"(","last_active_at":"2026-12-16T10:00:00.000"})");
        EXPECT_LT(reply.status, 300) << reply.body;
    }

    HttpReply send(const std::string &token)
    {
        return httpRequest(m_server->port(), "POST", "/functions/v1/send-fcm", headers(token),
            R"({"record":{"title":"Holiday","message":"Closed on Monday","id":"1765879200000"}})");
    }

    TempDir m_dir;
    std::unique_ptr<ServerProcess> m_server;
    SignedIn m_admin;
    SignedIn m_asha;
    SignedIn m_rohan;
};

TEST_F(SendFcmTest, WithoutServiceAccountEveryDeviceCountsAsFailed)
{
    start({});
    for (int i = 0; i < 2; ++i) {
        auto reply = send(m_admin.token);
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.header("content-type").rfind("application/json", 0), 0u);
        EXPECT_EQ(reply.json(), json::parse(R"({"successCount":0,"failureCount":2})"));
    }
    const std::string output = m_server->output();
    const auto first = output.find("push delivery is not configured");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(output.find("push delivery is not configured", first + 1), std::string::npos) << "logged once";
}

TEST_F(SendFcmTest, OnlyAdministratorsMaySendAndBodiesAreChecked)
{
    start({});
    EXPECT_EQ(send(m_asha.token).status, 403);
    EXPECT_EQ(send(m_server->anonKey()).status, 401);
    auto bad = httpRequest(
        m_server->port(), "POST", "/functions/v1/send-fcm", headers(m_admin.token), R"({"record":{"title":5}})");
    EXPECT_EQ(bad.status, 400);
    EXPECT_TRUE(bad.json().as_object().contains("error"));
}

TEST_F(SendFcmTest, DeliversThroughFcmAndDropsUnregisteredTokens)
{
    TestKey key;
    FcmStandIn fcm(key.key);
    std::ofstream(m_dir.path() / "service-account.json") << serviceAccountJson(key.pem);
    start({"--fcm-service-account", (m_dir.path() / "service-account.json").string(), "--fcm-base-url", fcm.baseUrl(),
        "--fcm-oauth-url", fcm.baseUrl() + "/token"});

    auto reply = send(m_admin.token);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json(), json::parse(R"({"successCount":1,"failureCount":1})"));
    {
        std::lock_guard lock(fcm.mutex);
        ASSERT_EQ(fcm.delivered.size(), 1u);
        EXPECT_EQ(fcm.delivered[0].at("notification"), json::parse(R"({"title":"Holiday","body":"Closed on Monday"})"));
        EXPECT_EQ(fcm.delivered[0].at("data"), json::parse(R"({"title":"Holiday","message":"Closed on Monday"})"));
    }
    auto devices
        = httpRequest(m_server->port(), "GET", "/rest/v1/user_devices?select=fcm_token", headers(m_admin.token));
    ASSERT_EQ(devices.status, 200);
    const auto remaining = devices.json();
    ASSERT_EQ(remaining.as_array().size(), 2u) << "both accounts keep their row of the live device";
    for (const auto &row : remaining.as_array())
        EXPECT_EQ(row.at("fcm_token"), "device-a");

    EXPECT_EQ(send(m_admin.token).json(), json::parse(R"({"successCount":1,"failureCount":0})"));
    EXPECT_EQ(fcm.tokenRequests, 1) << "the access token is reused until it expires";
}

} // namespace
