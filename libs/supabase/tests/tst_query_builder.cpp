// The requests the REST builder produces, checked without a network.
#include <supabase/client.h>
#include <supabase/errors.h>
#include <supabase/memory_session_store.h>

#include "http_request.h"
#include "support/await.h"
#include "support/test_jwt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace supabase;

// Builds REST requests from a client that never connects and compares them, field by field, with
// the expected method, query, headers and body. It also checks what the client refuses locally:
// filterless writes, public URLs, session keys and bad settings.
class QueryBuilderTest : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase, which QtTest runs before any data function. Every data row and
    // test slot then shares this client, so none of them gets a fresh one.
    std::unique_ptr<Client> m_client;

    // Flattens a built request into the first five columns next to its four expected values;
    // requests() does the comparing. Headers are joined with "|" in the order the request holds
    // them, so an expected string such as read + "|Prefer: count=exact" must list them in that
    // same order. The query is taken fully percent-encoded, which is plain ASCII, so toLatin1
    // loses nothing.
    void addRow(const char *name, const detail::HttpRequest &request, const QByteArray &method, const QByteArray &query,
        const QByteArray &headers, const QByteArray &body = {})
    {
        QByteArray actualHeaders;
        // The separator goes only between entries, so one header gives "Accept-Profile: public"
        // with no leading "|".
        for (const auto &[key, value] : request.headers)
            actualHeaders += (actualHeaders.isEmpty() ? "" : "|") + key + ": " + value;
        // The order of these values must match the addColumn order in requests_data, or QtTest
        // would put values under the wrong names.
        QTest::newRow(name) << request.method << request.url.query(QUrl::FullyEncoded).toLatin1()
                            << request.url.path().toLatin1() << actualHeaders << request.body << method << query
                            << headers << body;
    }

private slots:
    void initTestCase()
    {
        // Points at a loopback port; no request in this test is expected to reach it. Each client
        // gets its own new session store.
        m_client = Client::create({.url = QUrl("http://127.0.0.1:54321/"),
            .anonKey = qmc::testing::fakeAnonKey(),
            .store = std::make_shared<MemorySessionStore>()});
    }

    void requests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expectedMethod");
        QTest::addColumn<QByteArray>("expectedQuery");
        QTest::addColumn<QByteArray>("expectedHeaders");
        QTest::addColumn<QByteArray>("expectedBody");

        Client &c = *m_client;
        // Baseline headers: reads carry only the profile header, and writes carry the profile
        // header plus a JSON content type. Both name the public schema.
        const QByteArray read = "Accept-Profile: public";
        const QByteArray write = "Content-Profile: public|Content-Type: application/json";

        // Reserved characters in the select list are percent-encoded: "*" becomes %2A, "," %2C,
        // ":" %3A and "(" %28. An order with no nulls option renders as desc.nullslast.
        addRow("select with embeds, filter, order, limit",
            c.from("exam_results")
                .select("*, students:student_id(*)")
                .eq("exam_id", "e-1")
                .order("score_percentage", Descending)
                .limit(10)
                .toRequest(),
            "GET",
            "select=%2A%2Cstudents%3Astudent_id%28%2A%29&exam_id=eq.e-1&order=score_percentage.desc.nullslast&limit=10",
            read);
        // Spaces outside quotes are dropped and spaces inside are kept, so ` a , "my col" `
        // becomes `a,"my col"`, encoded as a%2C%22my%20col%22.
        addRow("white space inside quotes is kept", c.from("t").select(" a , \"my col\" ").toRequest(), "GET",
            "select=a%2C%22my%20col%22", read);
        addRow("default select is all columns", c.from("exams").select().order("created_at", Descending).toRequest(),
            "GET", "select=%2A&order=created_at.desc.nullslast", read);
        // Each order call adds a term joined by an encoded comma, and nullslast is the default for
        // ascending as well as descending.
        addRow("two orders, ascending, nulls first",
            c.from("t").select().order("a", Ascending).order("b", Descending, NullsFirst).toRequest(), "GET",
            "select=%2A&order=a.asc.nullslast%2Cb.desc.nullsfirst", read);
        // Each text is wrapped in double quotes, and quotes and backslashes inside it get a
        // backslash. So b"c becomes "b\"c" (%22b%5C%22c%22), and the comma in "f,g" stays inside
        // its quotes.
        addRow("in-list quotes and escapes texts",
            c.from("exams").select().inFilter("id", QStringList {"a", "b\"c", "d\\e", "f,g"}).toRequest(), "GET",
            "select=%2A&id=in.%28%22a%22%2C%22b%5C%22c%22%2C%22d%5C%5Ce%22%2C%22f%2Cg%22%29", read);
        // JSON numbers are written bare, with no quotes, and 2.5 keeps its fraction.
        addRow("in-list of numbers stays bare", c.from("t").select().inFilter("n", QJsonArray {1, 2.5}).toRequest(),
            "GET", "select=%2A&n=in.%281%2C2.5%29", read);
        // An empty list still emits in.() rather than dropping the filter.
        addRow("empty in-list", c.from("t").select().inFilter("id", QStringList {}).toRequest(), "GET",
            "select=%2A&id=in.%28%29", read);
        // isFilter with only a column gives is.null, and a bool value renders as the word true.
        addRow("is null and booleans",
            c.from("banners").select().isFilter("deleted_at").eq("is_active", true).toRequest(), "GET",
            "select=%2A&deleted_at=is.null&is_active=eq.true", read);
        // Here & = space + and é are each encoded (é as its UTF-8 bytes %C3%A9). That way & and =
        // cannot split the parameter, and + cannot be read back as a space.
        addRow("eq value with reserved characters is encoded", c.from("t").select().eq("name", "a&b=c d+é").toRequest(),
            "GET", "select=%2A&name=eq.a%26b%3Dc%20d%2B%C3%A9", read);
        // Whole numbers print without a fraction, so 7 becomes eq.7 and not eq.7.0.
        addRow("integer values have no fraction", c.from("t").select().eq("n", 7).eq("x", 0.5).toRequest(), "GET",
            "select=%2A&n=eq.7&x=eq.0.5", read);
        // The single-object Accept header comes after the profile header; the query is the same as
        // for a plain select.
        addRow("single asks for one object", c.from("exams").select().eq("id", "x").toSingleRequest(), "GET",
            "select=%2A&id=eq.x", read + "|Accept: application/vnd.pgrst.object+json");
        // A count with no select puts no select parameter in the query, so the query is empty.
        addRow(
            "count is an exact HEAD", c.from("students").toCountRequest(), "HEAD", "", read + "|Prefer: count=exact");
        addRow("count keeps filters", c.from("exam_results").eq("exam_id", "e").toCountRequest(), "HEAD",
            "exam_id=eq.e", read + "|Prefer: count=exact");
        // Without select() no Prefer header is sent, and an insert with no columns parameter has
        // an empty query.
        addRow("insert without rows back", c.from("exam_students").insert(QJsonObject {{"exam_id", "e"}}).toRequest(),
            "POST", "", write, R"({"exam_id":"e"})");
        addRow("insert with rows back", c.from("exams").insert(QJsonObject {{"title", "T"}}).select().toRequest(),
            "POST", "select=%2A", write + "|Prefer: return=representation", R"({"title":"T"})");
        // The columns list is the union of the keys over all rows, quoted. Here "a" comes from the
        // first row and "b" only from the second.
        addRow("bulk insert names its columns",
            c.from("exam_answers")
                .insert(QJsonArray {QJsonObject {{"a", 1}}, QJsonObject {{"a", 2}, {"b", true}}})
                .toRequest(),
            "POST", "columns=%22a%22%2C%22b%22", write, R"([{"a":1},{"a":2,"b":true}])");
        // The conflict target is passed as given, with its comma encoded as %2C.
        addRow("upsert merges on the conflict target",
            c.from("user_devices").upsert(QJsonObject {{"user_id", "u"}}, "user_id,fcm_token").toRequest(), "POST",
            "on_conflict=user_id%2Cfcm_token", write + "|Prefer: resolution=merge-duplicates", R"({"user_id":"u"})");
        // The two Prefer values share one header, joined by a comma. on_conflict comes before
        // select in the query.
        addRow("upsert with rows back", c.from("t").upsert(QJsonObject {{"k", 1}}, "k").select().toRequest(), "POST",
            "on_conflict=k&select=%2A", write + "|Prefer: resolution=merge-duplicates,return=representation",
            R"({"k":1})");
        // For update, select comes before the filters in the query.
        addRow("update returning rows",
            c.from("students").update({{"is_banned", true}}).eq("id", "s").select().toRequest(), "PATCH",
            "select=%2A&id=eq.s", write + "|Prefer: return=representation", R"({"is_banned":true})");
        addRow("update without rows back", c.from("banners").update({{"is_active", false}}).eq("id", "b").toRequest(),
            "PATCH", "id=eq.b", write, R"({"is_active":false})");
        // A delete is sent with the write headers and an empty body, the addRow default.
        addRow("delete with two filters",
            c.from("exam_students").remove().eq("exam_id", "e").inFilter("student_id", QStringList {"s1"}).toRequest(),
            "DELETE", "exam_id=eq.e&student_id=in.%28%22s1%22%29", write);
    }

    // Only the /rest/v1/ prefix of the path is checked, not the table name that follows it.
    void requests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expectedMethod);
        QFETCH(QByteArray, expectedQuery);
        QFETCH(QByteArray, expectedHeaders);
        QFETCH(QByteArray, expectedBody);
        QCOMPARE(method, expectedMethod);
        QVERIFY(path.startsWith("/rest/v1/"));
        QCOMPARE(query, expectedQuery);
        QCOMPARE(headers, expectedHeaders);
        QCOMPARE(body, expectedBody);
    }

    // The first check accepts any supabase::Exception; the try block below also checks the message
    // prefix.
    void unfilteredUpdateIsRefusedBeforeSending()
    {
        // Nothing listens on this port; a request that went out would fail differently.
        QVERIFY_THROWS_EXCEPTION(supabase::Exception,
            qmc::testing::await(m_client->from("students").update({{"is_banned", true}}).execute()));
        try {
            qmc::testing::await(m_client->from("students").remove().execute());
            QFAIL("an unfiltered delete went through");
        } catch (const supabase::Exception &error) {
            QVERIFY(error.toString().startsWith("Exception: "));
        }
    }

    // Built without a request: the space becomes %20 and # becomes %23. The bucket name appears
    // twice because the given path itself starts with banners/.
    void publicUrlIsBuiltLocally()
    {
        QCOMPARE(m_client->storage().from("banners").getPublicUrl("banners/17_My banner#1.jpg"),
            QString("http://127.0.0.1:54321/storage/v1/object/public/banners/banners/17_My%20banner%231.jpg"));
    }

    void sessionKeyUsesFirstHostLabel_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("key");
        QTest::newRow("hosted") << QUrl("https://abcdefghijkl.supabase.co") << "sb-abcdefghijkl-auth-token";
        QTest::newRow("loopback") << QUrl("http://127.0.0.1:54321") << "sb-127-auth-token";
        QTest::newRow("single label") << QUrl("http://localhost:8080") << "sb-localhost-auth-token";
    }

    // Constructs Client directly instead of through create, on a new store for each row.
    void sessionKeyUsesFirstHostLabel()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, key);
        Client client(
            {.url = url, .anonKey = qmc::testing::fakeAnonKey(), .store = std::make_shared<MemorySessionStore>()});
        QCOMPARE(client.auth().storageKey(), key);
    }

    // Each row pairs bad settings with a fragment the error text must contain.
    void invalidSettingsFailWithClearText_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("fragment");
        const QString good = qmc::testing::fakeAnonKey();
        QTest::newRow("empty url") << QUrl() << good << "Invalid backend URL";
        QTest::newRow("no scheme") << QUrl("abcd.supabase.co") << good << "Invalid backend URL";
        QTest::newRow("ftp") << QUrl("ftp://abcd.supabase.co") << good << "Invalid backend URL";
        QTest::newRow("empty key") << QUrl("https://abcd.supabase.co") << QString() << "anonymous key is missing";
        QTest::newRow("not a jwt") << QUrl("https://abcd.supabase.co") << QString("my-anon-key") << "expected a JWT";
        // Three dot-separated parts are not enough; the key is still refused.
        QTest::newRow("jwt with garbage payload")
            << QUrl("https://abcd.supabase.co") << QString("aaaa.bbbb.cccc") << "expected a JWT";
    }

    // Construction alone must throw; no request is made.
    void invalidSettingsFailWithClearText()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, key);
        QFETCH(QString, fragment);
        try {
            Client client({.url = url, .anonKey = key, .store = std::make_shared<MemorySessionStore>()});
            QFAIL("invalid settings were accepted");
        } catch (const supabase::Exception &error) {
            QVERIFY2(error.toString().startsWith("Exception: "), qPrintable(error.toString()));
            QVERIFY2(error.toString().contains(fragment), qPrintable(error.toString()));
            // Checked only for a non-empty key, since an empty key would be "contained" in every
            // message.
            if (!key.isEmpty())
                QVERIFY(!error.toString().contains(key));
        }
    }
};

// A main without a GUI application. Including the .moc is needed because Q_OBJECT classes are
// declared in this .cpp.
QTEST_GUILESS_MAIN(QueryBuilderTest)
#include "tst_query_builder.moc"
