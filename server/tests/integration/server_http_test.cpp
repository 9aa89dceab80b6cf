/*
 * Integration tests that launch the server as a child process and check its HTTP auth and REST
 * replies field by field. The ServerHttp suite starts one server with a known administrator and
 * shares it across its tests. Each test therefore signs up its own email addresses, and shared
 * rows such as exams persist from one test to the next. Helpers add the anonymous key and JSON
 * headers, register a student with a profile row, and fetch an administrator token. A separate
 * lifecycle test runs two servers in turn on one data directory.
 */
#include "server_process.h"

#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace qmc::server::testing {
namespace {

// One server per suite: starting one costs an argon2 hash and a migration.
class ServerHttp : public ::testing::Test
{
protected:
    // The raw pointers live for the whole suite. TearDownTestSuite destroys the server before the
    // directory that holds its data.
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        // The address and password written here must match the ones adminToken signs in with.
        std::ofstream(s_dir->path() / "admin-password") << "Admin#Secret1\n";
        s_server = new ServerProcess(s_dir->path() / "data",
            {"--admin-email", "admin@test.local", "--admin-password-file",
                (s_dir->path() / "admin-password").string()});
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        delete s_dir;
    }

    // Every request carries the anonymous key as apikey. Authorization uses the caller's token, or
    // falls back to the anonymous key when none is given.
    std::map<std::string, std::string> headers(const std::string &bearer = {}) const
    {
        std::map<std::string, std::string> h {{"apikey", s_server->anonKey()}, {"Content-Type", "application/json"},
            {"X-Supabase-Api-Version", "2024-01-01"}};
        h["Authorization"] = "Bearer " + (bearer.empty() ? s_server->anonKey() : bearer);
        return h;
    }

    HttpReply post(const std::string &target, const std::string &body, const std::string &bearer = {},
        std::map<std::string, std::string> extra = {})
    {
        auto h = headers(bearer);
        // std::map::insert never overwrites, so extra can only add headers, not replace the
        // defaults.
        h.insert(extra.begin(), extra.end());
        return httpRequest(s_server->port(), "POST", target, h, body);
    }

    // Signs up a new student with its own profile row, returns the session.
    boost::json::object registerStudent(const std::string &email)
    {
        // Two steps: sign up, then insert the student's own profile row using the new access
        // token. EXPECT rather than ASSERT lets the helper return a value. If signup fails, the
        // at() calls throw.
        auto signup = post(
            "/auth/v1/signup", R"({"email":")" + email + R"(","password":"Student@123","data":{"full_name":"S"}})");
        EXPECT_EQ(signup.status, 200) << signup.body;
        auto session = signup.json().as_object();
        std::string id(session.at("user").at("id").as_string());
        std::string token(session.at("access_token").as_string());
        auto profile = post("/rest/v1/students",
            R"({"id":")" + id + R"(","full_name":"S","email":")" + email
                + R"(","phone":"+910000000000","is_verified":false,"is_banned":false})",
            token);
        EXPECT_EQ(profile.status, 201) << profile.body;
        return session;
    }

    std::string adminToken()
    {
        auto reply
            = post("/auth/v1/token?grant_type=password", R"({"email":"admin@test.local","password":"Admin#Secret1"})");
        EXPECT_EQ(reply.status, 200) << reply.body;
        return std::string(reply.json().at("access_token").as_string());
    }

    static TempDir *s_dir;
    static ServerProcess *s_server;
};

// Static members need an out-of-class definition. They stay null until SetUpTestSuite runs.
TempDir *ServerHttp::s_dir = nullptr;
ServerProcess *ServerHttp::s_server = nullptr;

TEST_F(ServerHttp, RecoveryCodeFromTheOutboxSignsIn)
{
    registerStudent("recover@test.local");
    // After a recovery request, the code is read from the mail written to the data directory. The
    // test then checks that the code never appears in the server output.
    auto recover = post("/auth/v1/recover", R"({"email":"recover@test.local","code_challenge":null})");
    ASSERT_EQ(recover.status, 200) << recover.body;
    auto mail = newestOutboxMail(s_server->dataDir());
    auto code = codeFromMail(mail);
    ASSERT_EQ(code.size(), 6u) << mail;
    EXPECT_EQ(s_server->output().find(code), std::string::npos) << "the code must not reach the log";

    // A second request right away hits the per-address send limit.
    auto tooSoon = post("/auth/v1/recover", R"({"email":"recover@test.local"})");
    EXPECT_EQ(tooSoon.status, 429);
    EXPECT_EQ(tooSoon.json().at("code"), "over_email_send_rate_limit");

    // The wrong code is picked so it can never equal the real one: "111111" when the code is
    // "000000", otherwise "000000".
    auto wrong = post("/auth/v1/verify",
        R"({"type":"recovery","email":"recover@test.local","token":")"
            + std::string(code == "000000" ? "111111" : "000000") + R"("})");
    EXPECT_EQ(wrong.status, 403);
    EXPECT_EQ(wrong.json().at("code"), "otp_expired");
    EXPECT_EQ(wrong.header("x-supabase-api-version"), "2024-01-01");

    auto verified = post("/auth/v1/verify",
        R"({"type":"recovery","email":"recover@test.local","token":")" + code + R"(","redirect_to":null})");
    ASSERT_EQ(verified.status, 200) << verified.body;
    std::string token(verified.json().at("access_token").as_string());
    // The recovery session is a normal one, so it can set a new password. The new password then
    // works at sign-in.
    auto changed = httpRequest(s_server->port(), "PUT", "/auth/v1/user", headers(token), R"({"password":"NewPass@1"})");
    EXPECT_EQ(changed.status, 200) << changed.body;
    EXPECT_EQ(
        post("/auth/v1/token?grant_type=password", R"({"email":"recover@test.local","password":"NewPass@1"})").status,
        200);
    // Reusing the code after a successful verify gives the same 403 as a wrong code.
    EXPECT_EQ(
        post("/auth/v1/verify", R"({"type":"recovery","email":"recover@test.local","token":")" + code + R"("})").status,
        403)
        << "a code works once";
}

TEST_F(ServerHttp, AuthErrorsUseGoTrueShapes)
{
    auto wrong = post("/auth/v1/token?grant_type=password", R"({"email":"admin@test.local","password":"nope"})");
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(wrong.json().at("code"), "invalid_credentials");
    EXPECT_EQ(wrong.json().at("message"), "Invalid login credentials");

    // This request has only apikey and no version header. The reply then carries error_code, and
    // code holds the status number instead of a name.
    auto legacy = httpRequest(s_server->port(), "POST", "/auth/v1/token?grant_type=password",
        {{"apikey", s_server->anonKey()}}, R"({"email":"x@test.local","password":"nopenope"})");
    EXPECT_EQ(legacy.json().at("error_code"), "invalid_credentials");
    EXPECT_EQ(legacy.json().at("code"), 400);

    // The administrator's address is refused even in different letter case.
    auto admin = post("/auth/v1/signup", R"({"email":"ADMIN@test.local","password":"whatever1"})");
    EXPECT_EQ(admin.status, 422) << "the administrator's address cannot be signed up";
    auto weak = post("/auth/v1/signup", R"({"email":"weak@test.local","password":"12345"})");
    EXPECT_EQ(weak.status, 422);
    EXPECT_EQ(weak.json().at("code"), "weak_password");
    registerStudent("twice@test.local");
    EXPECT_EQ(post("/auth/v1/signup", R"({"email":"twice@test.local","password":"Student@123"})").json().at("code"),
        "user_already_exists");

    // A request with no key gets 401. A malformed bearer token also gets 401, with code PGRST301.
    auto noKey = httpRequest(s_server->port(), "GET", "/rest/v1/exams");
    EXPECT_EQ(noKey.status, 401);
    auto badJwt = httpRequest(s_server->port(), "GET", "/rest/v1/exams", headers("not.a.jwt"));
    EXPECT_EQ(badJwt.status, 401);
    EXPECT_EQ(badJwt.json().at("code"), "PGRST301");
}

TEST_F(ServerHttp, RefreshTokenReuseEndsTheSession)
{
    auto session = registerStudent("refresh@test.local");
    std::string first(session.at("refresh_token").as_string());
    auto rotated = post("/auth/v1/token?grant_type=refresh_token", R"({"refresh_token":")" + first + R"("})");
    ASSERT_EQ(rotated.status, 200);
    std::string access(rotated.json().at("access_token").as_string());
    EXPECT_EQ(httpRequest(s_server->port(), "GET", "/auth/v1/user", headers(access)).status, 200);

    // Logging out the local session makes its access token fail with session_not_found. The
    // rotated refresh token then reads as not found.
    auto logout = post("/auth/v1/logout?scope=local", "", access);
    EXPECT_EQ(logout.status, 204);
    auto after = httpRequest(s_server->port(), "GET", "/auth/v1/user", headers(access));
    EXPECT_EQ(after.status, 403);
    EXPECT_EQ(after.json().at("code"), "session_not_found");
    auto gone = post("/auth/v1/token?grant_type=refresh_token",
        R"({"refresh_token":")" + std::string(rotated.json().at("refresh_token").as_string()) + R"("})");
    EXPECT_EQ(gone.status, 400);
    EXPECT_EQ(gone.json().at("code"), "refresh_token_not_found");
}

TEST_F(ServerHttp, RestRepliesLikePostgrest)
{
    auto admin = adminToken();
    // With return=representation and the single-object Accept, the reply is one object, not an
    // array. Timestamps come back with a +00:00 offset, and the id is a 36-character UUID string.
    auto created = post("/rest/v1/exams?select=*",
        R"({"title":"Mock","start_datetime":"2026-01-01T08:00:00.000Z","end_datetime":"2026-01-01T09:30:00.000Z","created_by":"a","security_level":"strict"})",
        admin, {{"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}});
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_EQ(created.header("content-type"), "application/vnd.pgrst.object+json; charset=utf-8");
    auto exam = created.json().as_object();
    EXPECT_EQ(exam.at("start_datetime"), "2026-01-01T08:00:00+00:00");
    EXPECT_EQ(exam.at("id").as_string().size(), 36u);
    std::string id(exam.at("id").as_string());

    auto minimal = post(
        "/rest/v1/notifications", R"({"title":"T","message":"M","created_at":"2026-01-01T10:00:00.123"})", admin);
    EXPECT_EQ(minimal.status, 201);
    EXPECT_TRUE(minimal.body.empty());
    EXPECT_EQ(minimal.header("content-range"), "*/*");

    auto h = headers(admin);
    h["Prefer"] = "count=exact";
    // "0-0/1" assumes this exam is the only one in the shared server. Another test in the suite
    // that inserts exams would change the count.
    auto head = httpRequest(s_server->port(), "HEAD", "/rest/v1/exams", h);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-range"), "0-0/1");

    h["Accept"] = "application/vnd.pgrst.object+json";
    // The single-object Accept with zero matching rows gives 406 PGRST116.
    auto none = httpRequest(s_server->port(), "GET", "/rest/v1/exams?id=eq.missing", h);
    EXPECT_EQ(none.status, 406);
    EXPECT_EQ(none.json().at("code"), "PGRST116");
    EXPECT_EQ(none.json().at("details"), "The result contains 0 rows");

    // An unknown table gets 404 with a hint naming the close match. An unknown filter column gets
    // 400 42703.
    auto unknown = httpRequest(s_server->port(), "GET", "/rest/v1/exam", headers(admin));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.json().at("code"), "PGRST205");
    EXPECT_EQ(unknown.json().at("hint"), "Perhaps you meant the table 'public.exams'");
    auto column = httpRequest(s_server->port(), "GET", "/rest/v1/exams?nope=eq.1", headers(admin));
    EXPECT_EQ(column.status, 400);
    EXPECT_EQ(column.json().at("code"), "42703");

    auto patched
        = httpRequest(s_server->port(), "PATCH", "/rest/v1/exams?id=eq." + id, headers(admin), R"({"title":"Mock 2"})");
    EXPECT_EQ(patched.status, 204);
    // A DELETE with no filter is refused with 21000 rather than clearing the table.
    auto unfiltered = httpRequest(s_server->port(), "DELETE", "/rest/v1/exams", headers(admin));
    EXPECT_EQ(unfiltered.status, 400);
    EXPECT_EQ(unfiltered.json().at("code"), "21000");

    auto student = registerStudent("rest@test.local");
    std::string token(student.at("access_token").as_string());
    // A student token may not insert exams: 403 with code 42501.
    auto refused = post("/rest/v1/exams",
        R"({"title":"x","start_datetime":"2026-01-01T00:00:00Z","end_datetime":"2026-01-01T00:00:00Z"})", token);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.json().at("code"), "42501");

    // The title alone is just over 1 MiB, so the body exceeds a 1 MiB limit and gets 413.
    std::string big(1024 * 1024 + 10, 'x');
    auto tooBig = post("/rest/v1/notifications", R"({"title":")" + big + R"("})", admin);
    EXPECT_EQ(tooBig.status, 413);
}

TEST(ServerLifecycle, RestartKeepsDataAndSecrets)
{
    TempDir dir;
    std::string anonKey;
    {
        // No password file is given here, so the server writes admin-password into the data
        // directory and names that file in its output.
        ServerProcess first(dir.path() / "data", {"--admin-email", "boss@test.local"});
        anonKey = first.anonKey();
        EXPECT_NE(first.output().find("admin-password"), std::string::npos);
        // The data directory must be owner-only (0700), and jwt-secret owner read/write only
        // (0600).
        EXPECT_EQ(std::filesystem::status(dir.path() / "data").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
        EXPECT_EQ(
            std::filesystem::status(dir.path() / "data" / "jwt-secret").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(first.stop(), 0);
        EXPECT_NE(first.output().find("stopped"), std::string::npos);
    }
    // The password is read back from the file the first run wrote.
    std::ifstream in(dir.path() / "data" / "admin-password");
    std::string password;
    std::getline(in, password);
    ServerProcess second(dir.path() / "data", {"--admin-email", "boss@test.local"});
    // A second run on the same directory reuses the stored secrets. The anonymous key stays the
    // same, and the stored admin password still signs in without being logged.
    EXPECT_EQ(second.anonKey(), anonKey);
    EXPECT_EQ(second.output().find(password), std::string::npos) << "the password never reaches the log";
    auto signIn = httpRequest(second.port(), "POST", "/auth/v1/token?grant_type=password",
        {{"apikey", anonKey}, {"Content-Type", "application/json"}},
        R"({"email":"boss@test.local","password":")" + password + R"("})");
    EXPECT_EQ(signIn.status, 200) << signIn.body;
}

} // namespace
} // namespace qmc::server::testing
