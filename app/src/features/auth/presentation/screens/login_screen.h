#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace qmc {

class AppButton;
class Form;
class ProviderContainer;
class SignInSubmitter;
class TextField;

// "/login": the students' sign-in page, the start page and the landing page after sign-out.
// Links to registration, the code sign-in and the administrators' page.
class LoginScreen : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginScreen)

public:
    explicit LoginScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~LoginScreen() override;

private:
    void build();
    void openForgotPassword();
    QCoro::Task<> awaitCodeSignIn();

    ProviderContainer &m_container;
    Form *m_form = nullptr;
    TextField *m_email = nullptr;
    TextField *m_password = nullptr;
    AppButton *m_login = nullptr;
    SignInSubmitter *m_submitter = nullptr;
};

} // namespace qmc
