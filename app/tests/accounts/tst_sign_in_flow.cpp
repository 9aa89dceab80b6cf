/*
 * Runs the whole routed app through AppUnderTest against a server started by AccountsFixture,
 * driving pages by typing and clicking. It checks the router location, the bottom notice and the
 * backend client's current user. init clears the stored session and any queued birth dates, then
 * connects the backend. Each test arranges accounts or sessions first and calls startApp after
 * that, so the route guard's first decision sees that state. cleanup destroys the app before
 * resetting Backend. Most checks use QTRY_ because navigation and requests finish asynchronously.
 */
#include "accounts/accounts_fixture.h"
#include "accounts/app_under_test.h"

#include "features/auth/presentation/screens/forgot_password_screen.h"
#include "features/auth/presentation/widgets/date_of_birth_picker.h"

#include <QLabel>
#include <QTcpServer>
#include <QtTest>

using namespace qmc;
using qmc::testing::AccountsFixture;
using qmc::testing::AppUnderTest;
using qmc::testing::await;

// The account pages in the routed window against a real qmc_server: sign-in of every kind of
// user, the route guard's moves, registration and the code sign-in.
class TestSignInFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!m_fixture.start())
            QSKIP(qPrintable(m_fixture.error()));
    }
    void init()
    {
        AccountsFixture::clearStoredSession();
        // Clearing the queue keeps a date answer left by an earlier test from feeding this test's
        // picker.
        DateOfBirthPicker::clearAnswers();
        m_fixture.initBackend();
    }
    void cleanup()
    {
        // The app goes before Backend is reset, while its pages can still reach the client.
        m_app.reset();
        Backend::reset();
    }

    void startsOnTheSignInPage()
    {
        startApp();
        // With no stored session, the guard sends the first route to /login.
        QTRY_COMPARE(m_app->location(), QStringLiteral("/login"));
        QVERIFY(m_app->find(QStringLiteral("emailField")));
    }

    void signedOutUsersAreSentToSignIn_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reached");
        // Protected and unknown routes end at /login, while the three public pages are kept as
        // asked.
        QTest::newRow("student area") << "/student/grades"
                                      << "/login";
        QTest::newRow("console") << "/admin"
                                 << "/login";
        QTest::newRow("unknown") << "/nowhere"
                                 << "/login";
        QTest::newRow("registration") << "/register"
                                      << "/register";
        QTest::newRow("admin sign-in") << "/admin-login"
                                       << "/admin-login";
        QTest::newRow("code sign-in") << "/forgot-password"
                                      << "/forgot-password";
    }
    void signedOutUsersAreSentToSignIn()
    {
        QFETCH(QString, target);
        QFETCH(QString, reached);
        startApp();
        // Waiting for the first redirect means the final check measures the move to the target,
        // not the start-up redirect.
        QTRY_COMPARE(m_app->location(), QStringLiteral("/login"));
        m_app->router().go(target);
        QTRY_COMPARE(m_app->location(), reached);
    }

    void signInMovesEachKindOfUser_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reached");
        QTest::addColumn<QString>("notice");
        QTest::newRow("verified student") << "verified"
                                          << "/student"
                                          << "";
        QTest::newRow("administrator") << "admin"
                                       << "/admin"
                                       << "";
        QTest::newRow("unverified student") << "unverified"
                                            << "/login"
                                            << "Your account is not verified yet. Please contact your teacher.";
        QTest::newRow("banned student") << "banned"
                                        << "/login"
                                        << "Your account is banned. Please contact your teacher.";
        QTest::newRow("wrong password") << "wrong"
                                        << "/login"
                                        << "Invalid user name and password";
    }
    void signInMovesEachKindOfUser()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reached);
        QFETCH(QString, notice);
        // The administrator's credentials are the default. Other kinds create a student:
        // "unverified" clears the verified flag, "banned" sets the banned flag, and "wrong" keeps
        // a verified student but uses a wrong password.
        QString email = m_fixture.server().adminEmail();
        QString password = m_fixture.server().adminPassword();
        if (kind != QLatin1String("admin")) {
            const auto account
                = m_fixture.createStudent(kind != QLatin1String("unverified"), kind == QLatin1String("banned"));
            email = account.email;
            password = kind == QLatin1String("wrong") ? QStringLiteral("wrong-password") : account.password;
        }
        startApp();
        QTRY_COMPARE(m_app->location(), QStringLiteral("/login"));
        // Surrounding spaces are trimmed before the sign-in.
        QVERIFY(m_app->type(QStringLiteral("emailField"), QStringLiteral("  ") + email + QStringLiteral(" ")));
        QVERIFY(m_app->type(QStringLiteral("passwordField"), password));
        QVERIFY(m_app->click(QStringLiteral("loginButton")));

        // An empty notice marks a successful sign-in, and only the destination is checked.
        if (notice.isEmpty()) {
            QTRY_COMPARE(m_app->location(), reached);
            return;
        }
        QTRY_COMPARE(m_app->notice(), notice);
        // The notice is already shown, so the location is compared once: a refused user stays on
        // /login.
        QCOMPARE(m_app->location(), reached);
        // Unverified and banned users did authenticate, so this waits for them to be signed out
        // again.
        QTRY_VERIFY(!Backend::client().auth().currentUser());
        // Nothing typed is lost.
        QCOMPARE(m_app->find(QStringLiteral("emailField"))->text().trimmed(), email);
        QCOMPARE(m_app->find(QStringLiteral("passwordField"))->text(), password);
    }

    void stoppedServerShowsNoInternet()
    {
        QTcpServer reserve;
        // Backend is reset and reconnected to a free local port, replacing the live server that
        // init connected to.
        QVERIFY(reserve.listen(QHostAddress::LocalHost));
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(reserve.serverPort());
        reserve.close();
        Backend::reset();
        m_fixture.initBackend(url);
        startApp();
        QTRY_COMPARE(m_app->location(), QStringLiteral("/login"));
        QVERIFY(m_app->type(QStringLiteral("emailField"), QStringLiteral("someone@example.test")));
        QVERIFY(m_app->type(QStringLiteral("passwordField"), QStringLiteral("secret")));
        QVERIFY(m_app->click(QStringLiteral("loginButton")));
        QTRY_COMPARE(m_app->notice(), QStringLiteral("No internet error"));
        // The login button is enabled again after the failure, so the user can retry.
        QVERIFY(m_app->find<AppButton>(QStringLiteral("loginButton"))->isEnabled());
    }

    void persistedSessionStartsInTheStudentArea()
    {
        const auto account = m_fixture.createStudent(true, false);
        // Signing in through the client, with no app shown, leaves a stored session behind.
        await(Backend::client().auth().signInWithPassword(account.email, account.password));
        // A new run: the client restores the stored session.
        Backend::reset();
        m_fixture.initBackend();
        // The rebuilt client has already restored that session before the app starts.
        QVERIFY(Backend::client().auth().currentUser());
        startApp();
        QTRY_COMPARE(m_app->location(), QStringLiteral("/student"));
        // A signed-in student sent back to the sign-in page is moved on again.
        m_app->router().go(QStringLiteral("/login"));
        QTRY_COMPARE(m_app->location(), QStringLiteral("/student"));
    }

    void signedInUserWithoutProfileReachesStudentArea()
    {
        // This account has no profile row. The route guard still admits its session to /student,
        // even though AuthController refuses such an account.
        const auto account = m_fixture.createStudent(false, false, false);
        startApp();
        QTRY_COMPARE(m_app->location(), QStringLiteral("/login"));
        await(Backend::client().auth().signInWithPassword(account.email, account.password));
        QTRY_COMPARE(m_app->location(), QStringLiteral("/student"));
    }

    void registrationCreatesTheAccount()
    {
        startApp();
        QTRY_COMPARE(m_app->location(), QStringLiteral("/login"));
        QVERIFY(m_app->click(QStringLiteral("registerLink")));
        QTRY_COMPARE(m_app->location(), QStringLiteral("/register"));

        const QString email = QStringLiteral("rita.rao@example.test");
        // Spaces are typed around the name, e-mail, address and password. The row below shows the
        // trimmed values, and the later sign-in uses the password without spaces.
        QVERIFY(m_app->type(QStringLiteral("nameField"), QStringLiteral("  Rita Rao ")));
        QVERIFY(m_app->type(QStringLiteral("emailField"), QStringLiteral(" ") + email));
        QVERIFY(m_app->type(QStringLiteral("mobileField"), QStringLiteral("9876543210")));
        QVERIFY(m_app->type(QStringLiteral("addressField"), QStringLiteral(" 3 Hill View ")));
        QVERIFY(m_app->type(QStringLiteral("pinCodeField"), QStringLiteral("560001")));
        QVERIFY(m_app->type(QStringLiteral("passwordField"), QStringLiteral(" secret-42 ")));

        // Without a birth date nothing is sent.
        QVERIFY(m_app->click(QStringLiteral("submitButton")));
        QTRY_COMPARE(m_app->notice(), QStringLiteral("Please select Date of Birth"));
        QVERIFY(m_fixture.studentsWithEmail(email).isEmpty());

        DateOfBirthPicker::setNextAnswer(QDate(2006, 8, 9));
        QTest::mouseClick(m_app->find(QStringLiteral("dateOfBirthField"))->lineEdit(), Qt::LeftButton);
        QCOMPARE(m_app->find(QStringLiteral("dateOfBirthField"))->text(), QStringLiteral("09 Aug 2006"));
        QStringList visited;
        // Every location change from the submit onward is recorded, to show which routes the
        // router passed through.
        const auto recording
            = connect(&m_app->router(), &Router::locationChanged, this, [&](const QString &at) { visited << at; });
        QVERIFY(m_app->click(QStringLiteral("submitButton")));

        // The longer timeout allows for the sign-up round trip to the server.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_app->notice(), QStringLiteral("Registration submitted. Please wait for verification."), 15000);
        QTRY_COMPARE(m_app->location(), QStringLiteral("/login"));
        // The session that sign-up returns never takes the unverified account into the student area.
        disconnect(recording);
        // Only /login was visited, so the router never passed through /student.
        QCOMPARE(visited, QStringList {QStringLiteral("/login")});
        const QJsonArray rows = m_fixture.studentsWithEmail(email);
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        QCOMPARE(row.value(QStringLiteral("full_name")).toString(), QStringLiteral("Rita Rao"));
        // The number is stored with the +91 prefix and no space.
        QCOMPARE(row.value(QStringLiteral("phone")).toString(), QStringLiteral("+919876543210"));
        QCOMPARE(row.value(QStringLiteral("address")).toString(), QStringLiteral("3 Hill View"));
        QCOMPARE(row.value(QStringLiteral("pincode")).toString(), QStringLiteral("560001"));
        QVERIFY(row.value(QStringLiteral("dob")).toString().startsWith(QLatin1String("2006-08-09T00:00:00")));
        QCOMPARE(row.value(QStringLiteral("is_verified")).toBool(), false);

        // The new, unverified account is refused with the trimmed password.
        await(Backend::client().auth().signOut());
        QTRY_VERIFY(!Backend::client().auth().currentUser());
        QVERIFY(m_app->type(QStringLiteral("emailField"), email));
        // The password is typed without spaces and authenticates, which shows it was stored
        // trimmed; the refusal comes from the unverified check.
        QVERIFY(m_app->type(QStringLiteral("passwordField"), QStringLiteral("secret-42")));
        QVERIFY(m_app->click(QStringLiteral("loginButton")));
        QTRY_COMPARE(m_app->notice(), QStringLiteral("Your account is not verified yet. Please contact your teacher."));
        QCOMPARE(m_app->location(), QStringLiteral("/login"));
    }

    void codeSignIn_data()
    {
        QTest::addColumn<bool>("banned");
        QTest::addColumn<QString>("reached");
        QTest::addColumn<QString>("notice");
        QTest::newRow("verified student") << false << "/student"
                                          << "";
        // On this page a banned student sees "Incorrect OTP" rather than the banned message that
        // AuthController reports.
        QTest::newRow("banned student") << true << "/login"
                                        << "Incorrect OTP";
    }
    void codeSignIn()
    {
        QFETCH(bool, banned);
        QFETCH(QString, reached);
        QFETCH(QString, notice);
        const auto account = m_fixture.createStudent(true, banned);
        startApp();
        QTRY_COMPARE(m_app->location(), QStringLiteral("/login"));
        QVERIFY(m_app->click(QStringLiteral("forgotPasswordButton")));
        QTRY_COMPARE(m_app->location(), QStringLiteral("/forgot-password"));
        QVERIFY(m_app->type(QStringLiteral("emailField"), account.email));
        QVERIFY(m_app->click(QStringLiteral("sendCodeButton")));
        // The cast gives access to step(): 0 is the e-mail entry and 1 is the code entry.
        auto *screen = qobject_cast<ForgotPasswordScreen *>(m_app->page());
        QVERIFY(screen);
        QTRY_COMPARE(screen->step(), 1);
        QCOMPARE(m_app->notice(), QStringLiteral("Verification code sent to your email"));

        // Too short: refused here, the page stays.
        QVERIFY(m_app->type(QStringLiteral("codeField"), QStringLiteral("12345")));
        QVERIFY(m_app->click(QStringLiteral("verifyButton")));
        QCOMPARE(m_app->notice(), QStringLiteral("Please enter a valid code (6-8 digits)"));
        QCOMPARE(screen->step(), 1);

        // The real code is read from the mail the server sent to this address.
        const auto code = m_fixture.server().latestMailCode(account.email);
        QVERIFY(code);
        QVERIFY(m_app->type(QStringLiteral("codeField"), *code));
        QVERIFY(m_app->click(QStringLiteral("verifyButton")));
        QTRY_COMPARE(m_app->location(), reached);
        if (!notice.isEmpty()) {
            QTRY_COMPARE(m_app->notice(), notice);
            // The banned student is signed out after the refusal.
            QVERIFY(!Backend::client().auth().currentUser());
        } else {
            QCOMPARE(Backend::client().auth().currentUser()->id, account.id);
        }
    }

    void changeEmailKeepsTheAddress()
    {
        const auto account = m_fixture.createStudent(true, false);
        startApp();
        QTRY_COMPARE(m_app->location(), QStringLiteral("/login"));
        m_app->router().go(QStringLiteral("/forgot-password"));
        QTRY_COMPARE(m_app->location(), QStringLiteral("/forgot-password"));
        QVERIFY(m_app->type(QStringLiteral("emailField"), account.email));
        QVERIFY(m_app->click(QStringLiteral("sendCodeButton")));
        auto *screen = qobject_cast<ForgotPasswordScreen *>(m_app->page());
        QTRY_COMPARE(screen->step(), 1);
        // The label repeats the address the code was sent to.
        QCOMPARE(m_app->page()->findChild<QLabel *>(QStringLiteral("codeSentTo"))->text(),
            QStringLiteral("Enter the code sent to ") + account.email);
        QVERIFY(m_app->click(QStringLiteral("changeEmailButton")));
        // Changing the e-mail goes back to step 0 at once, and the earlier address stays in the
        // field.
        QCOMPARE(screen->step(), 0);
        QCOMPARE(m_app->find(QStringLiteral("emailField"))->text(), account.email);
    }

private:
    void startApp() { m_app = std::make_unique<AppUnderTest>(); }

    AccountsFixture m_fixture;
    std::unique_ptr<AppUnderTest> m_app;
};

QTEST_MAIN(TestSignInFlow)
#include "tst_sign_in_flow.moc"
