/*
 * Builds single account screens directly on a ProviderContainer, without the router or a backend,
 * and checks how their forms respond to input. fieldMessages types into one named field, presses
 * the page's submit button and reads that field's error text. Other tests check the phone field's
 * cap and prefix, the birth-date picker fed with queued answers, the password eye button, and how
 * AuthErrorText turns raw error strings into notices. open chooses the screen by a short name and
 * falls back to ForgotPasswordScreen for any unknown name, which is how "code" rows reach it.
 */
#include "core/state/provider_container.h"
#include "core/ui/app_button.h"
#include "core/ui/text_field.h"
#include "features/auth/presentation/screens/admin_login_screen.h"
#include "features/auth/presentation/screens/forgot_password_screen.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/register_screen.h"
#include "features/auth/presentation/widgets/auth_error_text.h"
#include "features/auth/presentation/widgets/date_of_birth_picker.h"
#include "features/auth/presentation/widgets/phone_number_field.h"

#include <QLineEdit>
#include <QtTest>

#include <functional>
#include <memory>

using namespace qmc;

// Field checks of the account pages and the texts made of sign-in failures. No backend is
// involved: an invalid form never gets as far as a request.
class TestAuthForms : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_container = std::make_unique<ProviderContainer>(); }
    void cleanup()
    {
        // The screen is destroyed before the container it was constructed on.
        m_page.reset();
        m_container.reset();
    }

    void fieldMessages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        // The columns are: page name, field object name, text typed, and expected error text. An
        // empty message means the field shows no error for that input.
        QTest::newRow("login: empty e-mail") << "login"
                                             << "emailField"
                                             << ""
                                             << "Please enter email";
        QTest::newRow("login: no @") << "login"
                                     << "emailField"
                                     << "asha.example"
                                     << "Invalid email";
        // "a@b" passes, so the login check needs an @ but no dot or domain part.
        QTest::newRow("login: e-mail ok") << "login"
                                          << "emailField"
                                          << "a@b"
                                          << "";
        QTest::newRow("login: empty password") << "login"
                                               << "passwordField"
                                               << ""
                                               << "Please enter password";
        QTest::newRow("admin: empty user name") << "admin"
                                                << "emailField"
                                                << ""
                                                << "Please enter email";
        // The admin page accepts a bare user name without an @ but still refuses an empty one.
        QTest::newRow("admin: no @ accepted") << "admin"
                                              << "emailField"
                                              << "administrator"
                                              << "";
        QTest::newRow("admin: empty password") << "admin"
                                               << "passwordField"
                                               << ""
                                               << "Please enter password";
        QTest::newRow("register: empty name") << "register"
                                              << "nameField"
                                              << ""
                                              << "Required";
        // The register page spells this message "Invalid Email", capitalised differently from the
        // login page.
        QTest::newRow("register: e-mail without @") << "register"
                                                    << "emailField"
                                                    << "rita"
                                                    << "Invalid Email";
        // Nine digits are refused and ten are accepted; longer input is capped, as
        // mobileNumberIsCappedAndPrefixed shows.
        QTest::newRow("register: nine digits") << "register"
                                               << "mobileField"
                                               << "987654321"
                                               << "Enter 10 digit number";
        QTest::newRow("register: ten digits") << "register"
                                              << "mobileField"
                                              << "9876543210"
                                              << "";
        QTest::newRow("register: empty address") << "register"
                                                 << "addressField"
                                                 << ""
                                                 << "Required";
        // The pincode needs six digits: 56000 fails and 560001 passes.
        QTest::newRow("register: five-digit pin") << "register"
                                                  << "pinCodeField"
                                                  << "56000"
                                                  << "Invalid Pincode";
        QTest::newRow("register: six-digit pin") << "register"
                                                 << "pinCodeField"
                                                 << "560001"
                                                 << "";
        // Five characters are refused and six are accepted, so the minimum is six.
        QTest::newRow("register: short password") << "register"
                                                  << "passwordField"
                                                  << "12345"
                                                  << "Min 6 chars";
        QTest::newRow("register: password ok") << "register"
                                               << "passwordField"
                                               << "123456"
                                               << "";
        // "code" is not a known name in open, so this row runs on ForgotPasswordScreen.
        QTest::newRow("code: e-mail without @") << "code"
                                                << "emailField"
                                                << "rita"
                                                << "Invalid email";
    }
    void fieldMessages()
    {
        QFETCH(QString, page);
        QFETCH(QString, field);
        QFETCH(QString, input);
        QFETCH(QString, message);
        open(page);
        auto *target = m_page->findChild<TextField *>(field);
        QVERIFY(target);
        // Only the target field is filled, so other fields may also show errors; this test ignores
        // them.
        QTest::keyClicks(target->lineEdit(), input);
        // The submit button runs the whole form's check.
        const QString submit = page == QLatin1String("register") ? QStringLiteral("submitButton")
            : page == QLatin1String("code")                      ? QStringLiteral("sendCodeButton")
                                                                 : QStringLiteral("loginButton");
        QTest::mouseClick(m_page->findChild<AppButton *>(submit), Qt::LeftButton);
        QCOMPARE(target->errorText(), message);
        // The button is not busy after the failed check, which shows that no request was started.
        QVERIFY(!m_page->findChild<AppButton *>(submit)->isBusy());
    }

    void mobileNumberIsCappedAndPrefixed()
    {
        open(QStringLiteral("register"));
        auto *mobile = m_page->findChild<PhoneNumberField *>(QStringLiteral("mobileField"));
        // Eleven digits are typed and only ten are kept. The "+91 " prefix is shown apart from the
        // text, and the counter shows 10/10.
        QTest::keyClicks(mobile->lineEdit(), QStringLiteral("98765432109"));
        QCOMPARE(mobile->text(), QStringLiteral("9876543210"));
        QCOMPARE(mobile->prefix(), QStringLiteral("+91 "));
        QCOMPARE(mobile->counterText(), QStringLiteral("10/10"));
    }

    void dateOfBirthPicker_data()
    {
        QTest::addColumn<QList<QDate>>("answers"); // an invalid date stands for a dismissed picker
        QTest::addColumn<QString>("shown");
        // Dates are shown as two-digit day, short month and year, so 2005-01-01 reads "01 Jan
        // 2005".
        QTest::newRow("chosen") << QList<QDate> {QDate(2005, 1, 1)} << "01 Jan 2005";
        QTest::newRow("dismissed") << QList<QDate> {QDate()} << "";
        // The second, dismissed click leaves the date chosen by the first.
        QTest::newRow("dismissed keeps the choice") << QList<QDate> {QDate(1999, 12, 31), QDate()} << "31 Dec 1999";
    }
    void dateOfBirthPicker()
    {
        QFETCH(QList<QDate>, answers);
        QFETCH(QString, shown);
        open(QStringLiteral("register"));
        auto *field = m_page->findChild<TextField *>(QStringLiteral("dateOfBirthField"));
        for (const QDate &answer : answers) {
            // Each click on the field takes the answer queued just before it.
            DateOfBirthPicker::setNextAnswer(answer.isValid() ? std::optional(answer) : std::nullopt);
            QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
        }
        QCOMPARE(field->text(), shown);
        // The placeholder stays set whether or not a date is shown.
        QCOMPARE(field->lineEdit()->placeholderText(), QStringLiteral("Select Date"));
    }

    void eyeButtonTogglesThePassword()
    {
        open(QStringLiteral("login"));
        auto *password = m_page->findChild<TextField *>(QStringLiteral("passwordField"));
        // The password starts hidden, with Password echo mode.
        QVERIFY(password->isObscured());
        QCOMPARE(password->lineEdit()->echoMode(), QLineEdit::Password);
        password->toggleObscured();
        QCOMPARE(password->lineEdit()->echoMode(), QLineEdit::Normal);
    }

    void signInMessage_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");
        // Each row maps raw error text to the notice shown. Wrong credentials and an unconfirmed
        // e-mail both give the same message, and the lowercase "plain" row shows the match ignores
        // case.
        QTest::newRow("wrong credentials")
            << "AuthException(message: Invalid login credentials, statusCode: 400, errorCode: invalid_credentials)"
            << "Invalid user name and password";
        QTest::newRow("unconfirmed e-mail")
            << "AuthException(message: Email not confirmed, statusCode: 400, errorCode: email_not_confirmed)"
            << "Invalid user name and password";
        QTest::newRow("plain credentials text") << "Exception: invalid login credentials"
                                                << "Invalid user name and password";
        // Transport and socket failures both become "No internet error".
        QTest::newRow("transport") << "NetworkException(message: Connection refused)"
                                   << "No internet error";
        QTest::newRow("socket") << "SocketException (OS Error: errno = 111)"
                                << "No internet error";
        // Other messages pass through with only the "Exception: " prefix removed.
        QTest::newRow("banned") << "Exception: Your account is banned. Please contact your teacher."
                                << "Your account is banned. Please contact your teacher.";
        QTest::newRow("no profile") << "Exception: User profile not found."
                                    << "User profile not found.";
    }
    void signInMessage()
    {
        QFETCH(QString, error);
        QFETCH(QString, message);
        QCOMPARE(AuthErrorText::signInMessage(error), message);
    }

    void everyExceptionPrefixIsRemoved()
    {
        // Both prefixes are removed, including the nested one after "Error: ".
        QCOMPARE(AuthErrorText::withoutExceptionPrefix(QStringLiteral(
                     "Exception: Failed to create student profile. Please contact support. Error: Exception: x")),
            QStringLiteral("Failed to create student profile. Please contact support. Error: x"));
    }

private:
    void open(const QString &page)
    {
        // Any name other than login, admin or register opens the forgot-password screen.
        if (page == QLatin1String("login"))
            m_page = std::make_unique<LoginScreen>(*m_container);
        else if (page == QLatin1String("admin"))
            m_page = std::make_unique<AdminLoginScreen>(*m_container);
        else if (page == QLatin1String("register"))
            m_page = std::make_unique<RegisterScreen>(*m_container);
        else
            m_page = std::make_unique<ForgotPasswordScreen>(*m_container);
        // The screen gets the same size as the window in AppUnderTest and is shown before any
        // clicks.
        m_page->resize(480, 900);
        m_page->show();
    }

    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_page;
};

QTEST_MAIN(TestAuthForms)
#include "tst_auth_forms.moc"
