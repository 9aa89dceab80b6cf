// The client against a real qmc_server on 127.0.0.1 with a temporary data directory.
#include <supabase/supabase.h>

#include "support/await.h"
#include "support/test_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using namespace supabase;
using qmc::testing::await;

namespace {

// Awaits a task and returns the error text of a SupabaseException, or "no failure" if it succeeds,
// so QCOMPARE on an expected message also fails on success. Exceptions of other types pass
// through.
template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
        return "no failure";
    } catch (const SupabaseException &error) {
        return error.toString();
    }
}

// ISO 8601 in UTC with milliseconds, the form the exam window columns are given in.
QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

// QtTest runs the slots in declaration order, and the later slots depend on it. authFlows creates
// the student account, sets m_studentId and changes m_studentPassword; restRequestForms and
// realtimeInsertReachesStream sign in with those values.
class ServerIntegrationTest : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase; if it cannot start, every test is skipped.
    qmc::testing::TestServer m_server;
    const QString m_studentEmail = "asha@test.local";
    // Not const because authFlows replaces it after a password reset.
    QString m_studentPassword = "Secret-123";
    // Stays empty until authFlows signs the student up.
    QString m_studentId;

    // Passing a shared store lets a second client see the session a first one saved; with no
    // store, clientOptions decides what is used.
    std::unique_ptr<Client> newClient(std::shared_ptr<SessionStore> store = {})
    {
        return Client::create(m_server.clientOptions(std::move(store)));
    }

    // Initializes before signing in, the same order every test here follows.
    std::unique_ptr<Client> signedIn(const QString &email, const QString &password)
    {
        auto client = newClient();
        await(client->initialize());
        await(client->auth().signInWithPassword(email, password));
        return client;
    }

private slots:
    void initTestCase()
    {
        if (!m_server.start())
            QSKIP(qPrintable(m_server.error()));
    }

    void authFlows()
    {
        auto store = std::make_shared<MemorySessionStore>();
        auto client = newClient(store);
        await(client->initialize());
        QStringList events;
        // Registered after initialize, the listener is handed INITIAL_SESSION at once, as the
        // comparison below shows with exactly one event.
        client->auth().onAuthStateChange(this, [&](const AuthState &state) { events.append(toString(state.event)); });
        QCOMPARE(events, QStringList {"INITIAL_SESSION"});

        const auto signUp = await(client->auth().signUp(m_studentEmail, m_studentPassword, {{"full_name", "Asha"}}));
        QVERIFY(signUp.user);
        m_studentId = signUp.user->id;
        QCOMPARE(signUp.user->userMetadata.value("full_name").toString(), QString("Asha"));
        if (!signUp.session) {
            // E-mail confirmation is on: a recovery code confirms the address and signs in.
            await(client->auth().resetPasswordForEmail(m_studentEmail));
            // value() throws if no code was mailed, which ends the test.
            await(client->auth().verifyRecoveryOtp(m_studentEmail, m_server.latestMailCode(m_studentEmail).value()));
        }
        QVERIFY(client->auth().currentSession());
        // The profile row reuses the auth user id as its key, which later selects and embeds rely
        // on.
        const QJsonArray inserted
            = await(client->from("students")
                        .insert(QJsonObject {{"id", m_studentId}, {"full_name", "Asha"}, {"email", m_studentEmail},
                            {"phone", "+919876543210"}, {"address", QJsonValue::Null}, {"pincode", "560001"},
                            {"dob", "2005-04-30T00:00:00.000"}, {"is_verified", false}, {"is_banned", false}})
                        .select()
                        .execute());
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().toObject().value("id").toString(), m_studentId);

        await(client->auth().signOut());
        QVERIFY(!client->auth().currentUser());
        // Signing out also removes the entry stored under the client's storage key.
        QVERIFY(!store->read(client->auth().storageKey()));
        QCOMPARE(events.last(), QString("SIGNED_OUT"));

        QCOMPARE(failureOf(client->auth().signInWithPassword(m_studentEmail, "wrong-password")),
            QString(
                "AuthException(message: Invalid login credentials, statusCode: 400, errorCode: invalid_credentials)"));

        // Recovery by e-mail code, then a new password.
        await(client->auth().resetPasswordForEmail(m_studentEmail));
        const auto code = m_server.latestMailCode(m_studentEmail);
        QVERIFY2(code, "no recovery code in the outbox");
        // Picks a code that surely differs from the real one: "111111" if the real code is
        // "000000", otherwise "000000".
        const QString wrongCode = *code == "000000" ? "111111" : "000000";
        const QString wrong = failureOf(client->auth().verifyRecoveryOtp(m_studentEmail, wrongCode));
        QVERIFY2(wrong.startsWith("AuthException(message: ") && wrong.contains("statusCode: 403"), qPrintable(wrong));
        const auto verified = await(client->auth().verifyRecoveryOtp(m_studentEmail, *code));
        QVERIFY(verified.session);
        QCOMPARE(events.last(), QString("PASSWORD_RECOVERY"));
        QCOMPARE(client->auth().currentUser()->email, m_studentEmail);

        // Kept in the member so that later tests sign in with the new password.
        m_studentPassword = "NewSecret-456";
        await(client->auth().updateUser({{"password", m_studentPassword}}));
        QCOMPARE(events.last(), QString("USER_UPDATED"));
        QCOMPARE(await(client->auth().getUser()).email, m_studentEmail);

        const Session before = *client->auth().currentSession();
        const Session refreshed = await(client->auth().refreshSession());
        QCOMPARE(events.last(), QString("TOKEN_REFRESHED"));
        // A refresh must rotate the refresh token, and expiresAt is in epoch seconds, later than
        // now.
        QVERIFY(refreshed.refreshToken != before.refreshToken);
        QVERIFY(refreshed.expiresAt > QDateTime::currentSecsSinceEpoch());

        // The session survives a restart of the client.
        client.reset();
        auto restarted = newClient(store);
        await(restarted->initialize());
        QCOMPARE(toString(restarted->auth().lastState()->event), QString("INITIAL_SESSION"));
        QCOMPARE(restarted->auth().currentUser()->id, m_studentId);
        // Reading the profile after restart shows the restored access token is accepted.
        const auto profile = await(restarted->from("students").select().eq("id", m_studentId).maybeSingle());
        QVERIFY(profile);
        QCOMPARE(profile->value("full_name").toString(), QString("Asha"));

        // A client with its own store can sign in only if updateUser really changed the password.
        auto other = newClient();
        await(other->initialize());
        QVERIFY(await(other->auth().signInWithPassword(m_studentEmail, m_studentPassword)).session);
    }

    // Needs m_studentId, so it fails at once if authFlows did not run or did not get that far.
    void restRequestForms()
    {
        QVERIFY2(!m_studentId.isEmpty(), "needs the account of authFlows");
        auto admin = signedIn(m_server.adminEmail(), m_server.adminPassword());
        auto student = signedIn(m_studentEmail, m_studentPassword);
        const QString adminId = admin->auth().currentUser()->id;

        QVERIFY(await(admin->from("students").count()) >= 1);
        // The exam window opens ten minutes ago (-600 s) and closes in an hour (+3600 s).
        const QJsonObject exam
            = await(admin->from("exams")
                        .insert(QJsonObject {{"title", "Mock 1"},
                            {"start_datetime", isoUtc(QDateTime::currentDateTimeUtc().addSecs(-600))},
                            {"end_datetime", isoUtc(QDateTime::currentDateTimeUtc().addSecs(3600))},
                            {"created_by", adminId}, {"security_level", "strict"}})
                        .select()
                        .single());
        const QString examId = exam.value("id").toString();
        QVERIFY(!examId.isEmpty());
        // A bulk insert whose second row lacks image_url, awaited without select, so no rows are
        // asked back.
        await(admin->from("questions")
                  .insert(QJsonArray {QJsonObject {{"exam_id", examId}, {"question_text", "2+2"}, {"option_a", "3"},
                                          {"option_b", "4"}, {"option_c", "5"}, {"option_d", "6"},
                                          {"correct_option", "B"}, {"image_url", QJsonValue::Null}},
                      QJsonObject {{"exam_id", examId}, {"question_text", "3+3"}, {"option_a", "6"}, {"option_b", "7"},
                          {"option_c", "8"}, {"option_d", "9"}, {"correct_option", "A"}}}));
        const QJsonArray questions
            = await(admin->from("questions").select().eq("exam_id", examId).order("created_at", Ascending).execute());
        QCOMPARE(questions.size(), 2);
        await(admin->from("exam_students")
                  .insert(QJsonArray {QJsonObject {{"exam_id", examId}, {"student_id", m_studentId}}}));

        const QJsonArray assigned
            = await(student->from("exam_students").select("exam_id").eq("student_id", m_studentId).execute());
        QCOMPARE(assigned.size(), 1);
        // The second id holds a quote and a backslash, which checks the in-list escaping against
        // the real server; only the real exam matches.
        const QJsonArray exams = await(student->from("exams")
                                           .select()
                                           .inFilter("id", QStringList {examId, "no-such-\"id\\"})
                                           .order("start_datetime", Ascending)
                                           .execute());
        QCOMPARE(exams.size(), 1);

        await(student->from("exam_results")
                  .insert(QJsonObject {{"exam_id", examId}, {"student_id", m_studentId}, {"score_percentage", 50.0}}));
        // Embeds the student row through student_id under the alias students, so each result holds
        // a nested object.
        const QJsonArray toppers = await(admin->from("exam_results")
                                             .select("*, students:student_id(*)")
                                             .eq("exam_id", examId)
                                             .order("score_percentage", Descending)
                                             .limit(10)
                                             .execute());
        QCOMPARE(toppers.size(), 1);
        QCOMPARE(
            toppers.first().toObject().value("students").toObject().value("full_name").toString(), QString("Asha"));
        QCOMPARE(await(admin->from("exam_results").eq("exam_id", examId).count()), 1);
        const QJsonArray grades = await(student->from("exam_results")
                                            .select("*, exams:exam_id(*)")
                                            .eq("student_id", m_studentId)
                                            .order("created_at", Descending)
                                            .execute());
        QCOMPARE(grades.first().toObject().value("exams").toObject().value("title").toString(), QString("Mock 1"));

        // No matching row: maybeSingle yields nullopt, while single fails with PGRST116.
        QCOMPARE(await(admin->from("exams").select().eq("id", "missing").maybeSingle()), std::nullopt);
        const QString missing = failureOf(admin->from("exams").select().eq("id", "missing").single());
        QVERIFY2(missing.startsWith("PostgrestException(") && missing.contains("code: PGRST116"), qPrintable(missing));

        const QJsonArray verified
            = await(admin->from("students").update({{"is_verified", true}}).eq("id", m_studentId).select().execute());
        QCOMPARE(verified.size(), 1);
        QCOMPARE(verified.first().toObject().value("is_verified").toBool(), true);

        // Both upserts hit the same (user_id, fcm_token) target, so the second updates the row and
        // one row remains with the later stamp.
        for (const QString stamp : {"2024-05-01T10:00:00.000", "2024-05-02T11:00:00.000"}) {
            await(
                student->from("user_devices")
                    .upsert(QJsonObject {{"user_id", m_studentId}, {"fcm_token", "token-1"}, {"last_active_at", stamp}},
                        "user_id,fcm_token"));
        }
        const auto device = await(student->from("user_devices")
                                      .select("fcm_token, last_active_at")
                                      .eq("user_id", m_studentId)
                                      .order("last_active_at", Descending)
                                      .limit(1)
                                      .maybeSingle());
        QCOMPARE(device->value("last_active_at").toString(), QString("2024-05-02T11:00:00.000"));
        QCOMPARE(await(student->from("user_devices").select().eq("user_id", m_studentId).execute()).size(), 1);

        await(admin->from("exam_students")
                  .remove()
                  .eq("exam_id", examId)
                  .inFilter("student_id", QStringList {m_studentId}));
        QCOMPARE(await(admin->from("exam_students").select().eq("exam_id", examId).execute()).size(), 0);

        // A student may not write what only administrators write.
        const QString denied = failureOf(student->from("exams").insert(QJsonObject {{"title", "x"}}).execute());
        QVERIFY2(denied.startsWith("PostgrestException("), qPrintable(denied));
    }

    void storageAndFunctions()
    {
        auto admin = signedIn(m_server.adminEmail(), m_server.adminPassword());
        // The millisecond timestamp gives each run its own object path.
        const QString path = QString("banners/%1_Exam_week.jpg").arg(QDateTime::currentMSecsSinceEpoch());
        const QByteArray bytes = "\xff\xd8\xff\xe0 not really a jpeg";
        // The returned key carries the bucket name in front of the path.
        const QString key = await(admin->storage().from("banners").uploadBinary(path, bytes));
        QCOMPARE(key, "banners/" + path);

        QNetworkAccessManager manager;
        // Fetched with a plain network manager that adds no auth headers, so the object must be
        // publicly readable. QTRY_VERIFY keeps the event loop running until the reply finishes.
        std::unique_ptr<QNetworkReply> reply(
            manager.get(QNetworkRequest(QUrl(admin->storage().from("banners").getPublicUrl(path)))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->readAll(), bytes);

        // A second upload to the same path must be refused with 409, not overwrite the object.
        const QString duplicate = failureOf(admin->storage().from("banners").uploadBinary(path, bytes));
        QVERIFY2(
            duplicate.startsWith("StorageException(") && duplicate.contains("statusCode: 409"), qPrintable(duplicate));
        // Removal returns one entry for each object removed.
        QCOMPARE(await(admin->storage().from("banners").remove({path})).size(), 1);

        // Without a Firebase configuration the function may fail, but it answers over HTTP.
        try {
            const auto response = await(admin->functions().invoke(
                "send-fcm", {{"record", QJsonObject {{"title", "T"}, {"message", "M"}, {"id", "1"}}}}));
            QVERIFY(response.status >= 200 && response.status < 300);
        } catch (const FunctionException &error) {
            QVERIFY(error.status() >= 400);
        }
    }

    void realtimeInsertReachesStream()
    {
        auto admin = signedIn(m_server.adminEmail(), m_server.adminPassword());
        auto student = signedIn(m_studentEmail, m_studentPassword);
        // Streams the notifications table keyed by id, newest first. rowsChanged first fires with
        // the initial rows, which the next line waits for.
        auto stream = student->from("notifications").stream({"id"}).order("created_at", Descending).listen();
        QSignalSpy rows(stream.get(), &TableStream::rowsChanged);
        QTRY_VERIFY_WITH_TIMEOUT(rows.size() >= 1, 10000);
        if (!QTest::qWaitFor([&] { return student->realtime().isConnected(); }, 5000))
            QSKIP("the server does not offer realtime yet");
        // The fixed wait gives the subscription time to settle, since the insert below must happen
        // after it is active.
        QTest::qWait(300); // let "Subscribed to PostgreSQL" settle
        // Counting emissions before the insert lets the wait below detect one caused by the
        // insert.
        const int before = rows.size();
        await(admin->from("notifications")
                  .insert(QJsonObject {{"title", "Exam week"}, {"message", "Good luck"},
                      {"created_at", QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz")}}));
        QTRY_VERIFY_WITH_TIMEOUT(rows.size() > before, 10000);
        // Takes the first argument of the last emission, a JSON array whose first row is the
        // newest because of the descending order.
        const QJsonArray latest = rows.last().first().toJsonArray();
        QCOMPARE(latest.first().toObject().value("title").toString(), QString("Exam week"));
    }
};

// A main without a GUI application. Including the .moc is needed for the Q_OBJECT class declared
// in this file.
QTEST_GUILESS_MAIN(ServerIntegrationTest)
#include "tst_server_integration.moc"
