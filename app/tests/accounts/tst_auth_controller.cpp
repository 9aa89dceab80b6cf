/*
 * Drives AuthController through a ProviderContainer against a server started by AccountsFixture,
 * and skips the whole case when that server cannot start. Before each test, init clears any stored
 * session, connects the backend, and creates a fresh container and owner object that keeps the
 * controller alive. cleanup tears these down in the reverse order and resets Backend. Each test
 * awaits a controller call, then checks the provider's AsyncValue state and the repository's
 * current user. unreachableBackend rebuilds the backend and container on a port where nothing
 * listens.
 */
#include "accounts/accounts_fixture.h"

#include "core/state/provider_container.h"
#include "features/auth/presentation/providers/auth_providers.h"

#include <supabase/exception.h>

#include <QTcpServer>
#include <QtTest>

using namespace qmc;
using qmc::testing::AccountsFixture;
using qmc::testing::await;

// The account operations against a real qmc_server: the refusals of the sign-in flow, the
// profile written at registration and the code sign-in.
class TestAuthController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Skipping in initTestCase skips every test of the class, because all of them need the
        // server.
        if (!m_fixture.start())
            QSKIP(qPrintable(m_fixture.error()));
    }
    void init()
    {
        // Clearing the stored session before initBackend keeps a session left by an earlier test
        // from being restored into this one.
        AccountsFixture::clearStoredSession();
        m_fixture.initBackend();
        m_container = std::make_unique<ProviderContainer>();
        m_owner = std::make_unique<QObject>();
        // Keeps the auto-dispose controller alive for the whole test.
        m_container->watch(m_owner.get(), authControllerProvider, [](const auto &) {});
    }
    void cleanup()
    {
        // The owner goes before the container so the watch ends while the container still exists;
        // Backend is reset last.
        m_owner.reset();
        m_container.reset();
        Backend::reset();
    }

    void verifiedStudentStaysSignedIn()
    {
        // The arguments are the verified and banned flags, in the same order as the data columns
        // passed at the refused-students test.
        const auto account = m_fixture.createStudent(true, false);
        await(controller()->signIn(account.email, account.password));
        QCOMPARE(state().status(), AsyncValue<AuthOperationDone>::Status::Data);
        QCOMPARE(repository()->currentUser()->id, account.id);
    }

    void refusedStudentsAreSignedOut_data()
    {
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("banned");
        QTest::addColumn<QString>("message");
        // The second row is both unverified and banned and expects the banned message, so the ban
        // is reported ahead of the missing verification.
        QTest::newRow("banned") << true << true << AuthController::bannedMessage;
        QTest::newRow("banned and unverified") << false << true << AuthController::bannedMessage;
        QTest::newRow("unverified") << false << false << AuthController::unverifiedMessage;
    }
    void refusedStudentsAreSignedOut()
    {
        QFETCH(bool, verified);
        QFETCH(bool, banned);
        QFETCH(QString, message);
        const auto account = m_fixture.createStudent(verified, banned);
        // The failure reaches the caller as a supabase::Exception and is also kept in the provider
        // state, where its text carries an "Exception: " prefix.
        QVERIFY_THROWS_EXCEPTION(supabase::Exception, await(controller()->signIn(account.email, account.password)));
        QVERIFY(state().hasError());
        QCOMPARE(state().error(), QStringLiteral("Exception: ") + message);
        // A refused account is not left signed in, even though its password was correct.
        QVERIFY(!repository()->currentUser());
    }

    void administratorAddressNeedsNoProfile()
    {
        const QString email = m_fixture.server().adminEmail();
        // The administrator address has no student row, yet the sign-in below still succeeds.
        QVERIFY(m_fixture.studentsWithEmail(email).isEmpty());
        await(controller()->signIn(email, m_fixture.server().adminPassword()));
        QCOMPARE(state().status(), AsyncValue<AuthOperationDone>::Status::Data);
        QCOMPARE(repository()->currentUser()->email, email);
    }

    void adminRoleSkipsTheStudentChecks()
    {
        const auto account = m_fixture.createStudent(false, true);
        // The account is unverified and banned, so a successful sign-in shows that the admin role
        // bypasses both checks.
        m_fixture.updateStudent(account.id, {{QStringLiteral("role"), QStringLiteral("admin")}});
        await(controller()->signIn(account.email, account.password));
        QCOMPARE(state().status(), AsyncValue<AuthOperationDone>::Status::Data);
        QVERIFY(repository()->currentUser());
    }

    void accountWithoutProfileIsRefused()
    {
        // The third argument false creates the auth account without a student profile row, which
        // is why the sign-in below must fail.
        const auto account = m_fixture.createStudent(false, false, false);
        try {
            await(controller()->signIn(account.email, account.password));
            QFAIL("sign-in without a profile succeeded");
        } catch (const supabase::Exception &error) {
            // The thrown message carries no prefix, unlike the state's error text checked in the
            // refused-students test.
            QCOMPARE(error.message(), QStringLiteral("User profile not found."));
        }
        QVERIFY(state().hasError());
    }

    void wrongPasswordPassesTheAuthErrorOn()
    {
        const auto account = m_fixture.createStudent(true, false);
        try {
            await(controller()->signIn(account.email, QStringLiteral("not-the-password")));
            QFAIL("a wrong password was accepted");
        } catch (const std::exception &error) {
            // The failure from the auth service is passed on unchanged, so its text still names
            // AuthException instead of a controller message.
            QVERIFY2(QString::fromUtf8(error.what()).contains(QLatin1String("AuthException")), error.what());
        }
        QVERIFY(state().error().contains(QLatin1String("AuthException")));
    }

    void signUpWritesAnUnverifiedProfile()
    {
        AuthController::Registration registration;
        registration.address = QStringLiteral("12 Lake Road");
        registration.dateOfBirth = QDate(2006, 5, 17);
        registration.email = QStringLiteral("new.student@example.test");
        registration.fullName = QStringLiteral("New Student");
        registration.password = QStringLiteral("secret-123");
        registration.phone = QStringLiteral("+919812345678");
        registration.pincode = QStringLiteral("411001");
        await(controller()->signUp(registration));
        QCOMPARE(state().status(), AsyncValue<AuthOperationDone>::Status::Data);

        const QJsonArray rows = m_fixture.studentsWithEmail(registration.email);
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        QCOMPARE(row.value(QStringLiteral("full_name")).toString(), registration.fullName);
        QCOMPARE(row.value(QStringLiteral("phone")).toString(), registration.phone);
        QCOMPARE(row.value(QStringLiteral("address")).toString(), registration.address);
        QCOMPARE(row.value(QStringLiteral("pincode")).toString(), registration.pincode);
        // Only the prefix is compared, so any fraction or zone suffix that the server adds after
        // midnight does not matter.
        QVERIFY(row.value(QStringLiteral("dob")).toString().startsWith(QLatin1String("2006-05-17T00:00:00")));
        // A new profile starts unverified, not banned, and with the role "student".
        QCOMPARE(row.value(QStringLiteral("is_verified")).toBool(), false);
        QCOMPARE(row.value(QStringLiteral("is_banned")).toBool(), false);
        QCOMPARE(row.value(QStringLiteral("role")).toString(), QStringLiteral("student"));
    }

    void profilePayloadLeavesRoleToTheBackend()
    {
        Student student;
        student.id = QStringLiteral("u1");
        student.role = QStringLiteral("admin");
        // role is set to "admin" here, yet it is absent from the payload, so a client cannot
        // choose its own role at insert.
        const QJsonObject payload = AuthRepository::profileInsertPayload(student);
        // QJsonObject keeps its keys sorted, which is why the expected list is alphabetical.
        QCOMPARE(payload.keys(),
            (QStringList {
                "address", "dob", "email", "full_name", "id", "is_banned", "is_verified", "phone", "pincode"}));
    }

    void codeSignIn_data()
    {
        QTest::addColumn<bool>("banned");
        QTest::newRow("verified student") << false;
        QTest::newRow("banned student") << true;
    }
    void codeSignIn()
    {
        QFETCH(bool, banned);
        const auto account = m_fixture.createStudent(true, banned);
        // The server mails a code for this address, and latestMailCode reads it back; the optional
        // is empty when no mail arrived.
        await(controller()->sendPasswordResetEmail(account.email));
        const auto code = m_fixture.server().latestMailCode(account.email);
        QVERIFY(code);
        if (banned) {
            // A banned student is refused after a correct code as well, and is signed out again.
            QVERIFY_THROWS_EXCEPTION(supabase::Exception, await(controller()->verifyOTP(account.email, *code)));
            QCOMPARE(state().error(), QStringLiteral("Exception: ") + AuthController::bannedMessage);
            QVERIFY(!repository()->currentUser());
        } else {
            await(controller()->verifyOTP(account.email, *code));
            QCOMPARE(repository()->currentUser()->id, account.id);
        }
    }

    void wrongCodeFails()
    {
        const auto account = m_fixture.createStudent(true, false);
        await(controller()->sendPasswordResetEmail(account.email));
        QVERIFY_THROWS_EXCEPTION(
            std::exception, await(controller()->verifyOTP(account.email, QStringLiteral("00000000"))));
        QVERIFY(state().hasError());
        QVERIFY(!repository()->currentUser());
    }

    void studentProfileProviderReadsTheRow()
    {
        const auto account = m_fixture.createStudent(true, false);
        await(controller()->signIn(account.email, account.password));
        std::optional<AsyncValue<std::optional<Student>>> profile;
        // The callback stores each value the provider publishes, and QTRY_VERIFY below waits until
        // loading has ended.
        m_container->watch(m_owner.get(), studentProfileProvider(account.id),
            [&profile](const AsyncValue<std::optional<Student>> &value) { profile = value; });
        QTRY_VERIFY(profile && !profile->isLoading());
        QVERIFY2(profile->hasValue(), qPrintable(profile->error()));
        // The value is an optional Student, so it is dereferenced twice: once for the AsyncValue
        // and once for the optional.
        QCOMPARE((*profile->value())->email, account.email);
    }

    // Without a reachable backend: nothing may be asked for an empty id, and a transport failure
    // reaches the caller as a network error.
    void unreachableBackend()
    {
        // Listening and then closing gives a local port that is free, so requests to it fail at
        // connection time.
        QTcpServer reserve;
        QVERIFY(reserve.listen(QHostAddress::LocalHost));
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(reserve.serverPort());
        reserve.close();
        // Replacing the owner ends the earlier watches before the old container is dropped and
        // Backend is rebuilt on the dead URL.
        m_owner = std::make_unique<QObject>();
        m_container.reset();
        Backend::reset();
        m_fixture.initBackend(url);
        m_container = std::make_unique<ProviderContainer>();
        m_container->watch(m_owner.get(), authControllerProvider, [](const auto &) {});

        std::optional<AsyncValue<std::optional<Student>>> profile;
        m_container->watch(m_owner.get(), studentProfileProvider(QString()),
            [&profile](const AsyncValue<std::optional<Student>> &value) { profile = value; });
        QTRY_VERIFY(profile && !profile->isLoading());
        // An empty id yields a value holding no Student; an error here would mean the provider
        // tried the unreachable server.
        QVERIFY2(profile->hasValue() && !profile->value()->has_value(), qPrintable(profile->error()));

        QVERIFY_THROWS_EXCEPTION(
            std::exception, await(controller()->signIn(QStringLiteral("a@b.c"), QStringLiteral("x"))));
        // The check lowercases the text first, so any capitalisation of "network" matches.
        QVERIFY2(state().error().toLower().contains(QLatin1String("network")), qPrintable(state().error()));
    }

private:
    // notifier gives the controller object to call, while read gives its current AsyncValue state.
    std::shared_ptr<AuthController> controller() { return m_container->notifier(authControllerProvider); }
    AsyncValue<AuthOperationDone> state() { return m_container->read(authControllerProvider); }
    std::shared_ptr<AuthRepository> repository() { return m_container->read(authRepositoryProvider); }

    AccountsFixture m_fixture;
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QObject> m_owner;
};

QTEST_MAIN(TestAuthController)
#include "tst_auth_controller.moc"
