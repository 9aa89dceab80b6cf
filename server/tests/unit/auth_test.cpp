/*
 * Exercises the authentication pieces against a real SQLite file. The AuthStore fixture gives each
 * test its own migrated temporary database holding one account, so codes, sessions and refresh
 * tokens from one test are gone before the next. Password hashing, one-time codes, refresh
 * rotation and access-token claims go through that database, while the JWT and rate-limiter tests
 * need none and use plain TEST. TokenService takes times in milliseconds while JWT claims are in
 * seconds, as the expected exp of 1'700'000'060 for a session started at 1'700'000'000'000 shows.
 */
#include "auth/account_store.h"
#include "auth/jwt.h"
#include "auth/one_time_codes.h"
#include "auth/password_hasher.h"
#include "auth/rate_limiter.h"
#include "auth/token_service.h"
#include "db/migrations.h"
#include "db/sqlite_connection.h"
#include "server_process.h"

#include <gtest/gtest.h>

namespace qmc::server::testing {
namespace {

// Shared by every signer and verifier here, so a code or token made in one call checks out in
// another; the foreign-secret case in the Jwt test relies on using a different string.
const std::string kSecret = "0123456789abcdef0123456789abcdef0123456789abcdef";

class AuthStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The database file sits in the fixture's own temporary directory, so no state carries
        // over between tests.
        m_connection = std::make_unique<SqliteConnection>((m_dir.path() / "auth.sqlite3").string(), false);
        // Migrations must run before AccountStore::create, which writes into the tables they
        // build.
        applyMigrations(*m_connection);
        m_user = AccountStore::create(*m_connection, "asha@test.local", "Student@123", {{"full_name", "Asha"}}, true);
    }

    std::int64_t sessions()
    {
        // COUNT(*) comes back as the int64 alternative of the cell variant; at(0).at(0) is the
        // single cell of the single row.
        return std::get<std::int64_t>(m_connection->query("SELECT COUNT(*) FROM auth_sessions").at(0).at(0));
    }

    // Declared before the connection, so it is destroyed after it and the directory goes only once
    // the database is closed.
    TempDir m_dir;
    std::unique_ptr<SqliteConnection> m_connection;
    UserRecord m_user;
};

TEST_F(AuthStore, PasswordsAreArgon2idAndVerify)
{
    // rfind from position 0 matches only at the start, so this is a prefix test on the encoded
    // hash.
    EXPECT_EQ(m_user.passwordHash.rfind("$argon2id$", 0), 0u);
    EXPECT_NE(m_user.passwordHash.find("m=19456,t=2"), std::string::npos);
    EXPECT_TRUE(verifyPassword(m_user.passwordHash, "Student@123"));
    // Only the first letter's case differs, so verification is case-sensitive.
    EXPECT_FALSE(verifyPassword(m_user.passwordHash, "student@123"));
}

TEST_F(AuthStore, CodesExpireAndAreSingleUse)
{
    OneTimeCodes codes(kSecret);
    const std::int64_t t0 = 1'000'000;
    auto code = codes.issue(*m_connection, m_user.id, "recovery", t0);
    ASSERT_EQ(code.size(), 6u);
    // A wrong purpose is refused without spending the code: the next consume with the right
    // purpose still succeeds.
    EXPECT_FALSE(codes.consume(*m_connection, m_user.id, "confirmation", code, t0)) << "other purpose";
    EXPECT_TRUE(codes.consume(*m_connection, m_user.id, "recovery", code, t0 + 599));
    EXPECT_FALSE(codes.consume(*m_connection, m_user.id, "recovery", code, t0 + 600)) << "used up";

    auto late = codes.issue(*m_connection, m_user.id, "recovery", t0);
    // A fresh code fails at t0 + 601 while the first one passed at t0 + 599, so the lifetime ends
    // between those two times.
    EXPECT_FALSE(codes.consume(*m_connection, m_user.id, "recovery", late, t0 + 601)) << "expired";

    auto first = codes.issue(*m_connection, m_user.id, "recovery", t0);
    auto second = codes.issue(*m_connection, m_user.id, "recovery", t0);
    // Two issues may yield the same six digits; only when they differ can the test show that the
    // older code was replaced.
    if (first != second)
        EXPECT_FALSE(codes.consume(*m_connection, m_user.id, "recovery", first, t0)) << "replaced by the newer code";
}

TEST_F(AuthStore, FiveWrongTriesKillTheCode)
{
    OneTimeCodes codes(kSecret);
    auto code = codes.issue(*m_connection, m_user.id, "recovery", 100);
    // A guess that is certainly not the issued code.
    std::string wrong = code == "000000" ? "111111" : "000000";
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(codes.consume(*m_connection, m_user.id, "recovery", wrong, 100));
    // The misses above went against the first code; this newer code then takes four misses of its
    // own and still works.
    auto stillGood = codes.issue(*m_connection, m_user.id, "recovery", 100);
    for (int i = 0; i < 4; ++i)
        codes.consume(*m_connection, m_user.id, "recovery", wrong, 100);
    EXPECT_TRUE(codes.consume(*m_connection, m_user.id, "recovery", stillGood, 100)) << "four wrong tries are allowed";

    auto code2 = codes.issue(*m_connection, m_user.id, "recovery", 100);
    for (int i = 0; i < 5; ++i)
        codes.consume(*m_connection, m_user.id, "recovery", code2 == "000000" ? "111111" : "000000", 100);
    EXPECT_FALSE(codes.consume(*m_connection, m_user.id, "recovery", code2, 100)) << "dead after five";
}

TEST_F(AuthStore, RefreshTokensRotateWithAShortReuseWindow)
{
    TokenService tokens(
        kSecret, [] { return std::string("http://test/auth/v1"); }, 3600);
    const std::int64_t t0 = 1'700'000'000'000;
    auto session = tokens.startSession(*m_connection, m_user, "password", t0);
    std::string first(session.at("refresh_token").as_string());

    // Rotation at t0 + 1000 returns a new refresh token and marks the first as used.
    auto rotated = tokens.refresh(*m_connection, first, t0 + 1000);
    ASSERT_EQ(rotated.outcome, TokenService::RefreshOutcome::Issued);
    std::string second(rotated.response.at("refresh_token").as_string());
    EXPECT_NE(first, second);

    // Two windows refreshing with the same token at once both succeed.
    auto concurrent = tokens.refresh(*m_connection, first, t0 + 9000);
    // 8 seconds after the rotation the old token is still honoured; at 11 seconds below it is not,
    // so the reuse window closes in between.
    EXPECT_EQ(concurrent.outcome, TokenService::RefreshOutcome::Issued);

    // After the window, reuse ends the session: every token of it stops working.
    EXPECT_EQ(tokens.refresh(*m_connection, first, t0 + 12000).outcome, TokenService::RefreshOutcome::AlreadyUsed);
    // Reuse after the window deletes the session row itself, which is why the newer token is then
    // not found at all.
    EXPECT_EQ(sessions(), 0);
    EXPECT_EQ(tokens.refresh(*m_connection, second, t0 + 12001).outcome, TokenService::RefreshOutcome::NotFound);
    EXPECT_EQ(tokens.refresh(*m_connection, "made-up", t0).outcome, TokenService::RefreshOutcome::NotFound);
}

TEST_F(AuthStore, AccessTokensCarryTheClaimsClientsRead)
{
    TokenService tokens(
        kSecret, [] { return std::string("http://test/auth/v1"); }, 60);
    auto session = tokens.startSession(*m_connection, m_user, "password", 1'700'000'000'000);
    // The constructor's last argument is the access-token lifetime in seconds, echoed as
    // expires_in.
    EXPECT_EQ(session.at("expires_in"), 60);
    // Checked 30 seconds into the 60-second lifetime, so validity does not lean on leeway.
    auto check = verifyJwt(session.at("access_token").as_string(), kSecret, 1'700'000'030);
    ASSERT_TRUE(check.valid) << check.error;
    for (const char *claim : {"sub", "aud", "exp", "iat", "email", "role", "session_id", "aal", "amr"})
        EXPECT_TRUE(check.claims.contains(claim)) << claim;
    EXPECT_EQ(check.claims.at("role"), "authenticated");
    // The start time in seconds plus the lifetime: 1'700'000'000'000 / 1000 + 60.
    EXPECT_EQ(check.claims.at("exp"), 1'700'000'060);
    EXPECT_EQ(session.at("user").at("user_metadata").at("full_name"), "Asha");
}

TEST(Jwt, RejectsExpiredTamperedAndForeignTokens)
{
    boost::json::object claims {{"sub", "u"}, {"role", "authenticated"}, {"exp", 1000}};
    auto token = signJwt(claims, kSecret);
    // Verifying exactly at exp still passes; one second later it fails with expired set.
    EXPECT_TRUE(verifyJwt(token, kSecret, 1000).valid);
    auto expired = verifyJwt(token, kSecret, 1001);
    EXPECT_FALSE(expired.valid);
    EXPECT_TRUE(expired.expired);
    // 30 seconds of leeway covers being 20 seconds past exp.
    EXPECT_TRUE(verifyJwt(token, kSecret, 1020, 30).valid) << "leeway for clock skew";
    EXPECT_FALSE(verifyJwt(token, "another-secret-of-sufficient-length!!", 10).valid);
    auto tampered = token;
    // Flips the low bit of the second character after the first dot, changing the payload while
    // the signature stays the same.
    tampered[tampered.find('.') + 2] ^= 1;
    EXPECT_FALSE(verifyJwt(tampered, kSecret, 10).valid);
    EXPECT_FALSE(verifyJwt("a.b", kSecret, 10).valid);
    auto noExpiry = signJwt(boost::json::object {{"role", "anon"}}, kSecret);
    // A token without exp is accepted at any time.
    EXPECT_TRUE(verifyJwt(noExpiry, kSecret, 4'000'000'000).valid);
}

TEST(RateLimits, SlidingWindowAndOncePerInterval)
{
    RateLimiter limiter;
    // Each key gets its own count of calls within the sliding window; the fourth call for "ip" in
    // 60 seconds is refused while "other-ip" still passes.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limiter.allow("ip", 3, std::chrono::seconds(60)));
    EXPECT_FALSE(limiter.allow("ip", 3, std::chrono::seconds(60)));
    EXPECT_TRUE(limiter.allow("other-ip", 3, std::chrono::seconds(60)));
    // Moves the limiter's clock so the earlier calls fall out of the window.
    limiter.advanceForTesting(std::chrono::seconds(61));
    EXPECT_TRUE(limiter.allow("ip", 3, std::chrono::seconds(60)));

    // The first query for a key returns 0 and starts its interval; asking again at once gives the
    // remaining wait, which the bound of 61 allows to be rounded up.
    EXPECT_EQ(limiter.secondsUntilAllowed("mail:a", std::chrono::seconds(60)), 0);
    auto wait = limiter.secondsUntilAllowed("mail:a", std::chrono::seconds(60));
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, 61);
    EXPECT_EQ(limiter.secondsUntilAllowed("mail:b", std::chrono::seconds(60)), 0);
    limiter.advanceForTesting(std::chrono::seconds(60));
    EXPECT_EQ(limiter.secondsUntilAllowed("mail:a", std::chrono::seconds(60)), 0);
}

} // namespace
} // namespace qmc::server::testing
