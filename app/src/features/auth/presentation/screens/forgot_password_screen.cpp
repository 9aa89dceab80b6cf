/*
 * Runs the two-step code sign-in page: an email step and a code step held in one stacked widget,
 * where the index of each step is its order of insertion. Clicking a button or submitting a field
 * calls sendCode or verifyCode; each checks its input and then starts a coroutine, runSend or
 * runVerify, through fireAndForget. A watch on the auth controller keeps both buttons busy while
 * any operation is loading, and the isBusy checks use that to ignore repeated presses. runSend
 * moves the page to step 1 on success, and runVerify ends the page by navigating or popping.
 */
#include "features/auth/presentation/screens/forgot_password_screen.h"

#include "core/common/debug_log.h"
#include "core/router/router.h"
#include "core/state/exception_text.h"
#include "core/state/fire_and_forget.h"
#include "core/ui/app_button.h"
#include "core/ui/bottom_notice.h"
#include "core/ui/form.h"
#include "core/ui/text_field.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/presentation/widgets/auth_error_text.h"
#include "features/auth/presentation/widgets/auth_page_parts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qmc {

namespace {

// Only checks for an '@': "a@b" and even "@" pass, while an empty text fails with "Invalid email".
QString emailCheck(const QString &text)
{
    return text.contains(QLatin1Char('@')) ? QString() : QStringLiteral("Invalid email");
}

} // namespace

ForgotPasswordScreen::ForgotPasswordScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("forgotPasswordScreen"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);

    QWidget *body = AuthPageParts::withBackBar(this, QStringLiteral("Login with Code"));

    // Insertion order fixes the step numbers that setStep and step() use: index 0 is the email
    // step and index 1 is the code step.
    m_steps = new QStackedWidget;
    m_steps->addWidget(buildEmailStep());
    m_steps->addWidget(buildCodeStep());
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(m_steps);
    column->addStretch();
    AuthPageParts::putInScrollArea(body, content);

    // One watch covers both steps, so a send that is still loading also marks Verify as busy.
    m_container.watch(this, authControllerProvider, [this](const AsyncValue<AuthOperationDone> &state) {
        m_send->setBusy(state.isLoading());
        m_verify->setBusy(state.isLoading());
    });
}

ForgotPasswordScreen::~ForgotPasswordScreen() = default;

QWidget *ForgotPasswordScreen::buildEmailStep()
{
    auto *step = new QWidget;
    auto *column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(AuthPageParts::heading(QStringLiteral("Login with Code"), 24, true, {}, step));
    column->addWidget(
        AuthPageParts::mutedLine(QStringLiteral("Enter your email address to receive a login code."), step));

    m_email = new TextField(QStringLiteral("Email"), step);
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setIconName(QStringLiteral("email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_email->setValidator(emailCheck);
    column->addWidget(m_email);
    // The form holds only the email field, so validate() in sendCode checks nothing on the code
    // step.
    m_emailForm = new Form(this);
    m_emailForm->addField(m_email);

    m_send = new AppButton(QStringLiteral("Send Code"), AppButton::Kind::Filled, step);
    m_send->setObjectName(QStringLiteral("sendCodeButton"));
    connect(m_send, &AppButton::clicked, this, &ForgotPasswordScreen::sendCode);
    connect(m_email, &TextField::submitted, this, &ForgotPasswordScreen::sendCode);
    column->addWidget(m_send);
    return step;
}

QWidget *ForgotPasswordScreen::buildCodeStep()
{
    auto *step = new QWidget;
    auto *column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(AuthPageParts::heading(QStringLiteral("Verify Code"), 24, true, {}, step));
    m_sentTo = AuthPageParts::mutedLine(QString(), step);
    m_sentTo->setObjectName(QStringLiteral("codeSentTo"));
    column->addWidget(m_sentTo);

    m_code = new TextField(QStringLiteral("Code"), step);
    m_code->setObjectName(QStringLiteral("codeField"));
    m_code->setHint(QStringLiteral("000000"));
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    // The length cap matches the upper bound that verifyCode enforces.
    m_code->setMaxLength(8);
    QLineEdit *edit = m_code->lineEdit();
    edit->setAlignment(Qt::AlignCenter);
    QFont codeFont = edit->font();
    codeFont.setPixelSize(24);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    edit->setFont(codeFont);
    column->addWidget(m_code);

    m_verify = new AppButton(QStringLiteral("Verify & Login"), AppButton::Kind::Filled, step);
    m_verify->setObjectName(QStringLiteral("verifyButton"));
    connect(m_verify, &AppButton::clicked, this, &ForgotPasswordScreen::verifyCode);
    connect(m_code, &TextField::submitted, this, &ForgotPasswordScreen::verifyCode);
    column->addWidget(m_verify);

    auto *change = new AppButton(QStringLiteral("Change Email"), AppButton::Kind::Text, step);
    change->setObjectName(QStringLiteral("changeEmailButton"));
    // Going back keeps the email text and any code already typed; only the visible step and the
    // focus change.
    connect(change, &AppButton::clicked, this, [this] { setStep(0); });
    column->addWidget(change);
    return step;
}

int ForgotPasswordScreen::step() const
{
    return m_steps->currentIndex();
}

void ForgotPasswordScreen::setStep(int step)
{
    // The notice is rebuilt from the email field on every entry to step 1, so a changed address
    // shows after the next send.
    if (step == 1)
        m_sentTo->setText(QStringLiteral("Enter the code sent to ") + m_email->text());
    // Any step other than 0 puts the focus on the code field.
    m_steps->setCurrentIndex(step);
    (step == 0 ? m_email : m_code)->lineEdit()->setFocus();
}

void ForgotPasswordScreen::sendCode()
{
    // Returning here while busy drops a second Enter or click during a send, and failed validation
    // shows the field's own error.
    if (m_send->isBusy() || !m_emailForm->validate())
        return;
    fireAndForget(runSend(m_email->text().trimmed()), "sending a sign-in code");
}

QCoro::Task<> ForgotPasswordScreen::runSend(QString email)
{
    // The screen can be destroyed while the send is awaited, so every use of the widget after
    // co_await goes through this guard.
    const QPointer<ForgotPasswordScreen> self(this);
    const auto controller = m_container.notifier(authControllerProvider);
    try {
        // The email arrives by value and so lives in the coroutine frame, which keeps it valid
        // across the suspension.
        co_await controller->sendPasswordResetEmail(email);
    } catch (...) {
        // For example, "Exception: rate limited" becomes "Error: rate limited" in the notice.
        const QString error = AuthErrorText::withoutExceptionPrefix(exceptionText(std::current_exception()));
        if (self)
            BottomNotice::show(self, QStringLiteral("Error: ") + error);
        co_return;
    }
    if (!self)
        co_return;
    BottomNotice::show(self, QStringLiteral("Verification code sent to your email"));
    // Step 1 is reached only after the send succeeds, so the code step always follows a sent code.
    self->setStep(1);
}

void ForgotPasswordScreen::verifyCode()
{
    if (m_verify->isBusy())
        return;
    const QString code = m_code->text().trimmed();
    // The length is checked after trimming: " 123456 " passes as six characters, while "12345" is
    // refused here and never reaches the controller. The characters themselves are not checked.
    if (code.size() < 6 || code.size() > 8) {
        BottomNotice::show(this, QStringLiteral("Please enter a valid code (6-8 digits)"));
        return;
    }
    fireAndForget(runVerify(m_email->text().trimmed(), code), "verifying a sign-in code");
}

QCoro::Task<> ForgotPasswordScreen::runVerify(QString email, QString code)
{
    const QPointer<ForgotPasswordScreen> self(this);
    // The router is looked up before suspending because Router::of needs a live widget, and the
    // lookup could not be done safely after the await.
    const QPointer<Router> router(Router::of(this));
    const auto controller = m_container.notifier(authControllerProvider);
    bool accepted = false;
    try {
        co_await controller->verifyOTP(email, code);
        accepted = true;
    } catch (...) {
        // The reason (wrong or expired code, a refused account) is in the log; the user is told
        // "Incorrect OTP" on the sign-in page.
        debugLog(QStringLiteral("DEBUG: code sign-in refused: ") + exceptionText(std::current_exception()));
    }
    // The guard may already have moved a signed-in user on; only a page still shown navigates.
    if (!self || !router)
        co_return;
    // A refusal pops this page with incorrectOtpResult when the sign-in page is underneath and can
    // receive it. Otherwise the page goes straight to "/login", where no notice follows.
    if (accepted)
        router->go(QStringLiteral("/student"));
    else if (router->canPop())
        router->pop(incorrectOtpResult);
    else
        router->go(QStringLiteral("/login"));
}

} // namespace qmc
