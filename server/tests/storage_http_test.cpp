/*
 * End-to-end tests of the storage HTTP API against a demo server process, started once per suite
 * with a 1 MB upload cap. Helpers build multipart bodies, attach apikey and bearer headers, and
 * read back through the unauthenticated public object path. Storage failures are checked as HTTP
 * 400, with the real status carried as a statusCode string beside error and message fields. All
 * tests share one server and its data directory, so each test uses its own object keys.
 */
#include "server_process.h"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

using namespace qmc::server::testing;
namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

const char *kBoundary = "qmc-test-boundary";

// Builds a two-part body: a cacheControl field, then a file part with an empty name and filename
// pic.png that holds data under the given content type.
std::string multipart(
    const std::string &data, const std::string &contentType = "image/png", const std::string &cacheControl = "3600")
{
    return std::string("--") + kBoundary + "\r\ncontent-disposition: form-data; name=\"cacheControl\"\r\n\r\n"
        + cacheControl + "\r\n--" + kBoundary + "\r\ncontent-type: " + contentType
        + "\r\ncontent-disposition: form-data; name=\"\"; filename=\"pic.png\"\r\n\r\n" + data + "\r\n--" + kBoundary
        + "--\r\n";
}

class StorageHttpTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The server and both tokens are made once for the suite. TearDownTestSuite stops the
        // server before it removes the server's directory.
        s_dir = std::make_unique<TempDir>();
        s_server = startDemoServer(s_dir->path(), {"--max-upload-mb", "1"});
        s_admin = signIn(*s_server, kDemoAdminEmail, kDemoAdminPassword).token;
        s_student = signIn(*s_server, "asha@quillmoor.test", kDemoStudentPassword).token;
    }
    static void TearDownTestSuite()
    {
        s_server.reset();
        s_dir.reset();
    }

    static std::map<std::string, std::string> auth(
        const std::string &token, std::map<std::string, std::string> extra = {})
    {
        extra["apikey"] = s_server->anonKey();
        // apikey is always the anon key. An empty token also sends the anon key as the bearer,
        // which is how tests act anonymously.
        extra["Authorization"] = "Bearer " + (token.empty() ? s_server->anonKey() : token);
        return extra;
    }

    static HttpReply upload(const std::string &token, const std::string &target, const std::string &data,
        std::map<std::string, std::string> extra = {})
    {
        extra["Content-Type"] = std::string("multipart/form-data; boundary=") + kBoundary;
        // Callers may pass x-upsert true; otherwise the upload asks not to overwrite.
        if (!extra.contains("x-upsert"))
            extra["x-upsert"] = "false";
        return httpRequest(
            s_server->port(), "POST", "/storage/v1/object/" + target, auth(token, extra), multipart(data));
    }

    static HttpReply get(const std::string &target, std::map<std::string, std::string> headers = {})
    {
        // Reads send no credentials, so they only reach what the public path serves.
        return httpRequest(s_server->port(), "GET", "/storage/v1/object/public/" + target, headers);
    }

    static void expectStorageError(const HttpReply &reply, const char *statusCode)
    {
        // The helper expects storage errors as HTTP 400, with the distinguishing code, such as
        // "409", in the body as a string.
        EXPECT_EQ(reply.status, 400) << reply.body;
        ASSERT_TRUE(reply.json().is_object()) << reply.body;
        EXPECT_EQ(reply.json().at("statusCode"), statusCode) << reply.body;
        EXPECT_TRUE(reply.json().as_object().contains("error"));
        EXPECT_TRUE(reply.json().as_object().contains("message"));
    }

    static inline std::unique_ptr<TempDir> s_dir;
    static inline std::unique_ptr<ServerProcess> s_server;
    static inline std::string s_admin;
    static inline std::string s_student;
};

TEST_F(StorageHttpTest, UploadThenPublicReadWithRangesAndValidators)
{
    // 18 bytes: eight before the digits plus ten digits. So bytes=8-11 below covers "0123", and
    // the total in content-range is 18.
    const std::string bytes = "\x89PNG\r\n\x1a\n0123456789";
    auto stored = upload(s_admin, "exam_assets/question_images/1700000000000_a%20b.png", bytes);
    ASSERT_EQ(stored.status, 200) << stored.body;
    // The %20 in the target is decoded, so the stored key contains a space. Id has 36 characters.
    EXPECT_EQ(stored.json().at("Key"), "exam_assets/question_images/1700000000000_a b.png");
    EXPECT_EQ(stored.json().at("Id").as_string().size(), 36u);

    auto whole = get("exam_assets/question_images/1700000000000_a%20b.png");
    ASSERT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, bytes);
    EXPECT_EQ(whole.header("content-type"), "image/png");
    EXPECT_EQ(whole.header("content-length"), std::to_string(bytes.size()));
    // The cacheControl form value 3600 is served as max-age=3600.
    EXPECT_EQ(whole.header("cache-control"), "max-age=3600");
    const std::string etag = whole.header("etag");
    // 34 characters: a 32-digit hex digest inside double quotes.
    EXPECT_EQ(etag.size(), 34u);

    auto part = get("exam_assets/question_images/1700000000000_a%20b.png", {{"Range", "bytes=8-11"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, "0123");
    EXPECT_EQ(part.header("content-range"), "bytes 8-11/18");

    // A start at 50 lies past the 18-byte object, so the server answers 416 rather than the whole
    // body.
    EXPECT_EQ(get("exam_assets/question_images/1700000000000_a%20b.png", {{"Range", "bytes=50-"}}).status, 416);
    // Sending the current etag back as If-None-Match yields 304.
    EXPECT_EQ(get("exam_assets/question_images/1700000000000_a%20b.png", {{"If-None-Match", etag}}).status, 304);
}

TEST_F(StorageHttpTest, DuplicateIsRefusedUnlessUpsert)
{
    ASSERT_EQ(upload(s_admin, "banners/banners/1_Dup.jpg", "one").status, 200);
    auto duplicate = upload(s_admin, "banners/banners/1_Dup.jpg", "two");
    // The duplicate is refused without touching the stored bytes, as the read below confirms.
    expectStorageError(duplicate, "409");
    EXPECT_EQ(duplicate.json().at("error"), "Duplicate");
    EXPECT_EQ(get("banners/banners/1_Dup.jpg").body, "one");

    EXPECT_EQ(upload(s_admin, "banners/banners/1_Dup.jpg", "two", {{"x-upsert", "true"}}).status, 200);
    EXPECT_EQ(get("banners/banners/1_Dup.jpg").body, "two");
}

TEST_F(StorageHttpTest, RawBodyUploadKeepsItsContentType)
{
    // A non-multipart body is stored as sent, and the request Content-Type is kept verbatim,
    // charset included.
    auto stored = httpRequest(s_server->port(), "POST", "/storage/v1/object/study_materials/pdfs/raw.txt",
        auth(s_admin, {{"Content-Type", "text/plain;charset=UTF-8"}}), "plain words");
    ASSERT_EQ(stored.status, 200) << stored.body;
    auto read = get("study_materials/pdfs/raw.txt");
    EXPECT_EQ(read.body, "plain words");
    EXPECT_EQ(read.header("content-type"), "text/plain;charset=UTF-8");
    // With no cacheControl field, the object is served with no-cache.
    EXPECT_EQ(read.header("cache-control"), "no-cache");
}

TEST_F(StorageHttpTest, OnlyAdministratorsWrite)
{
    expectStorageError(upload(s_student, "banners/x.jpg", "x"), "403");
    // An empty token means anonymous, and anonymous writers are refused like students.
    expectStorageError(upload("", "banners/x.jpg", "x"), "403");
    auto remove = httpRequest(s_server->port(), "DELETE", "/storage/v1/object/banners",
        auth(s_student, {{"Content-Type", "application/json"}}), R"({"prefixes":["x.jpg"]})");
    expectStorageError(remove, "403");
    // HTTP 400 here is the wrapped not-found error, showing that the refused upload stored
    // nothing.
    EXPECT_EQ(get("banners/x.jpg").status, 400);
}

class StorageTraversalTest : public StorageHttpTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(StorageTraversalTest, IsRefusedAndWritesNothing)
{
    // Each encoded key must be refused on write and on read. Afterwards no file named evil may
    // exist anywhere under the data directory.
    expectStorageError(upload(s_admin, std::string("exam_assets/") + GetParam(), "evil"), "400");
    expectStorageError(get(std::string("exam_assets/") + GetParam()), "400");
    for (const auto &entry : fs::recursive_directory_iterator(s_server->dataDir()))
        EXPECT_NE(entry.path().filename(), "evil") << entry.path();
}

// Covers encoded slashes with dot-dot, encoded dot-dot, an encoded leading slash, encoded
// backslashes, an encoded NUL, an empty segment and a single-dot segment.
INSTANTIATE_TEST_SUITE_P(Paths, StorageTraversalTest,
    ::testing::Values("..%2F..%2Fevil", "a/%2e%2e/%2e%2e/%2e%2e/evil", "%2Fetc%2Fevil", "a%5C..%5Cevil", "a%00/evil",
        "a//evil", "question_images/./evil"));

TEST_F(StorageHttpTest, MissingBucketsObjectsAndBadBodiesAreClearErrors)
{
    // private is not a configured bucket, so the upload fails with 404 whatever its body.
    auto noBucket = upload(s_admin, "private/x.png", "x");
    expectStorageError(noBucket, "404");
    EXPECT_EQ(noBucket.json().at("error"), "Bucket not found");
    expectStorageError(get("banners/does-not-exist.jpg"), "404");
    expectStorageError(get("nope/x.jpg"), "404");

    // The part headers are never closed by a blank line, so parsing fails with 400 and nothing is
    // stored.
    auto malformed = httpRequest(s_server->port(), "POST", "/storage/v1/object/banners/m.jpg",
        auth(s_admin, {{"Content-Type", "multipart/form-data; boundary=zzz"}}), "--zzz\r\nno headers end");
    expectStorageError(malformed, "400");
    EXPECT_EQ(get("banners/m.jpg").status, 400);

    auto badRemove = httpRequest(s_server->port(), "DELETE", "/storage/v1/object/banners",
        auth(s_admin, {{"Content-Type", "application/json"}}), R"({"prefixes":[]})");
    expectStorageError(badRemove, "400");
}

TEST_F(StorageHttpTest, OversizedUploadIsRefusedAndLeavesNothing)
{
    // One byte over the 1 MB cap set at startup.
    const std::string big(1024 * 1024 + 1, 'x');
    auto reply = upload(s_admin, "study_materials/pdfs/big.pdf", big);
    expectStorageError(reply, "413");
    EXPECT_EQ(get("study_materials/pdfs/big.pdf").json().at("statusCode"), "404");
    // The refused upload leaves no partial file in the server's storage/tmp directory.
    EXPECT_TRUE(fs::is_empty(s_server->dataDir() / "storage" / "tmp"));
    // Exactly 1 MB is accepted, so the cap includes its limit.
    EXPECT_EQ(upload(s_admin, "study_materials/pdfs/small.pdf", std::string(1024 * 1024, 'y')).status, 200);
}

TEST_F(StorageHttpTest, RemoveAnswersTheRemovedObjectsOnly)
{
    ASSERT_EQ(upload(s_admin, "study_materials/pdfs/1_Notes.pdf", "%PDF").status, 200);
    // Of the three prefixes, only the existing one is removed and reported. The missing one and
    // the ../ one are dropped without failing the request.
    auto removed = httpRequest(s_server->port(), "DELETE", "/storage/v1/object/study_materials",
        auth(s_admin, {{"Content-Type", "application/json"}}),
        R"({"prefixes":["pdfs/1_Notes.pdf","pdfs/missing.pdf","../escape"]})");
    ASSERT_EQ(removed.status, 200) << removed.body;
    ASSERT_EQ(removed.json().as_array().size(), 1u);
    EXPECT_EQ(removed.json().as_array()[0].at("name"), "pdfs/1_Notes.pdf");
    EXPECT_EQ(removed.json().as_array()[0].at("bucket_id"), "study_materials");
    expectStorageError(get("study_materials/pdfs/1_Notes.pdf"), "404");

    auto again = httpRequest(s_server->port(), "DELETE", "/storage/v1/object/study_materials",
        auth(s_admin, {{"Content-Type", "application/json"}}), R"({"prefixes":["pdfs/1_Notes.pdf"]})");
    // Removing the same key again reports an empty array.
    EXPECT_EQ(again.json(), json::parse("[]"));
}

TEST_F(StorageHttpTest, DemoRowsPointAtServedPicturesAndNotes)
{
    auto rows = [](const std::string &target) {
        auto reply = httpRequest(s_server->port(), "GET", "/rest/v1/" + target, auth(s_student));
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json().as_array();
    };
    const auto fetch = [](const json::value &url) {
        const std::string text(url.as_string());
        // Stored URLs are absolute. Cutting them at /storage/v1/ lets them be fetched from the
        // test server's port.
        return httpRequest(s_server->port(), "GET", text.substr(text.find("/storage/v1/")));
    };
    const auto banners = rows("banners?select=*");
    // The counts below are those of the seeded demo data.
    ASSERT_EQ(banners.size(), 2u);
    for (const auto &banner : banners) {
        auto image = fetch(banner.at("image_url"));
        EXPECT_EQ(image.status, 200);
        EXPECT_TRUE(image.body.starts_with("\x89PNG"));
    }
    const auto materials = rows("study_materials?select=*");
    ASSERT_EQ(materials.size(), 1u);
    auto pdf = fetch(materials[0].at("file_url"));
    EXPECT_EQ(pdf.header("content-type"), "application/pdf");
    EXPECT_TRUE(pdf.body.starts_with("%PDF-1.4"));

    EXPECT_EQ(rows("exams?select=*").size(), 3u);
    const auto questions = rows("questions?select=*");
    EXPECT_EQ(questions.size(), 15u);
    EXPECT_EQ(std::count_if(questions.begin(), questions.end(),
                  [](const json::value &q) { return !q.at("image_url").is_null(); }),
        2);
    EXPECT_EQ(rows("notifications?select=*").size(), 2u);
    EXPECT_EQ(rows("useful_links?select=*").size(), 2u);
    EXPECT_EQ(rows("test_series_questions?select=*").size(), 5u);
}

} // namespace
