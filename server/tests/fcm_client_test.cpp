#include "fcm_stand_in.h"
#include "functions/fcm_client.h"
#include "functions/service_account.h"
#include "functions/service_account_assertion.h"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

namespace json = boost::json;
using namespace qmc::server;
using namespace qmc::server::testing;

namespace {

class FcmClientTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_key = std::make_unique<TestKey>(); }
    static void TearDownTestSuite() { s_key.reset(); }

    ServiceAccount account() const
    {
        std::string error;
        auto parsed = ServiceAccount::fromJson(serviceAccountJson(s_key->pem), &error);
        EXPECT_TRUE(parsed) << error;
        return *parsed;
    }

    FcmClient client() { return FcmClient(account(), {m_standIn.baseUrl(), m_standIn.baseUrl() + "/token"}); }

    static inline std::unique_ptr<TestKey> s_key;
    FcmStandIn m_standIn {s_key->key};
};

TEST_F(FcmClientTest, BroadcastsWithOneCachedTokenAndReportsUnregisteredTokens)
{
    auto fcm = client();
    const auto result = fcm.broadcast({"device-a", "gone-b", "device-c", "broken-d"}, "Holiday", "Closed on Monday");
    EXPECT_EQ(result.successCount, 2);
    EXPECT_EQ(result.failureCount, 2);
    EXPECT_EQ(result.unregisteredTokens, std::vector<std::string> {"gone-b"});
    EXPECT_EQ(m_standIn.tokenRequests, 1);

    std::lock_guard lock(m_standIn.mutex);
    ASSERT_EQ(m_standIn.delivered.size(), 2u);
    EXPECT_EQ(m_standIn.delivered[0], json::parse(R"({"token":"device-a",
        "notification":{"title":"Holiday","body":"Closed on Monday"},
        "data":{"title":"Holiday","message":"Closed on Monday"}})"));
    const auto claims = json::parse(m_standIn.lastAssertionClaims).as_object();
    EXPECT_EQ(claims.at("iss"), "push@quillmoor-demo.iam.gserviceaccount.com");
    EXPECT_EQ(claims.at("scope"), ServiceAccountAssertion::kMessagingScope);
    EXPECT_EQ(claims.at("aud"), "https://oauth2.googleapis.com/token");
    EXPECT_EQ(claims.at("exp").as_int64() - claims.at("iat").as_int64(), 3600);
}

TEST_F(FcmClientTest, ARejectedAccessTokenIsRenewedOnce)
{
    auto fcm = client();
    EXPECT_EQ(fcm.send("device-a", "t", "b"), FcmClient::Outcome::Sent);
    m_standIn.revokeNextAccessToken = 1;
    EXPECT_EQ(fcm.send("device-a", "t", "b"), FcmClient::Outcome::Sent);
    EXPECT_EQ(m_standIn.tokenRequests, 2);
}

TEST_F(FcmClientTest, UnreachableServiceCountsAsFailures)
{
    FcmClient fcm(account(), {"http://127.0.0.1:1", "http://127.0.0.1:1/token"});
    const auto result = fcm.broadcast({"a", "b"}, "t", "m");
    EXPECT_EQ(result.successCount, 0);
    EXPECT_EQ(result.failureCount, 2);
    EXPECT_TRUE(result.unregisteredTokens.empty());
}

TEST(ServiceAccount, RefusesIncompleteOrForeignKeyFiles)
{
    for (const char *text : {"not json", R"({"type":"authorized_user","project_id":"p"})",
             R"({"type":"service_account","project_id":"p","client_email":"e"})"}) {
        std::string error;
        EXPECT_FALSE(ServiceAccount::fromJson(text, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

TEST(ServiceAccountAssertion, RefusesANonRsaKey)
{
    ServiceAccount account;
    account.clientEmail = "e";
    account.privateKeyPem = "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
    std::string error;
    EXPECT_FALSE(ServiceAccountAssertion::create(account, std::chrono::system_clock::now(), &error));
    EXPECT_FALSE(error.empty());
}

TEST(ServiceAccountAssertion, Base64UrlHasNoPaddingOrUnsafeCharacters)
{
    EXPECT_EQ(ServiceAccountAssertion::base64Url("\xfb\xff"), "-_8");
    EXPECT_EQ(ServiceAccountAssertion::base64Url("abc"), "YWJj");
    EXPECT_EQ(ServiceAccountAssertion::base64Url("a"), "YQ");
}

} // namespace
