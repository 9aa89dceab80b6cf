#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace qmc {

class AppButton;
class Form;
class ProviderContainer;
class TextField;

// The sign-in of both sign-in pages: validates the form, signs in with the trimmed entries and
// shows the failure as a red notice. Success needs nothing here: the route guard moves the user
// on. Keeps the button busy while the auth controller works.
class SignInSubmitter : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInSubmitter)

public:
    SignInSubmitter(ProviderContainer &container, Form *form, TextField *email, TextField *password, AppButton *button,
        QWidget *page);

    void submit();

private:
    QCoro::Task<> run(QString email, QString password);

    ProviderContainer &m_container;
    Form *m_form = nullptr;
    TextField *m_email = nullptr;
    TextField *m_password = nullptr;
    AppButton *m_button = nullptr;
    QPointer<QWidget> m_page;
};

} // namespace qmc
