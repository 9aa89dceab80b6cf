#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;

namespace qmc {

class AppButton;
class Form;
class ProviderContainer;
class TextField;

// "/forgot-password": sign-in with a code from the password-recovery e-mail. Step 0 asks for
// the address and sends the code; step 1 verifies it. A failed verification pops the page with
// "incorrect_otp", which the sign-in page reports.
class ForgotPasswordScreen : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForgotPasswordScreen)

public:
    static inline const QString incorrectOtpResult = QStringLiteral("incorrect_otp");

    explicit ForgotPasswordScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~ForgotPasswordScreen() override;

    [[nodiscard]] int step() const;

private:
    QWidget *buildEmailStep();
    QWidget *buildCodeStep();
    void setStep(int step);
    void sendCode();
    void verifyCode();
    QCoro::Task<> runSend(QString email);
    QCoro::Task<> runVerify(QString email, QString code);

    ProviderContainer &m_container;
    QStackedWidget *m_steps = nullptr;
    Form *m_emailForm = nullptr;
    TextField *m_email = nullptr;
    TextField *m_code = nullptr;
    QLabel *m_sentTo = nullptr;
    AppButton *m_send = nullptr;
    AppButton *m_verify = nullptr;
};

} // namespace qmc
