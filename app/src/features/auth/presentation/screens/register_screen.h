/*
 * Declares the registration page, which keeps pointers to its fields, its form and its submit
 * button, all created once in build(). The date of birth is held apart from the fields in
 * m_dateOfBirth. It stays empty until the picker returns a new date, and dateOfBirth() exposes it
 * as it is. The overridden eventFilter is what makes the read-only date field open the picker.
 */
#pragma once

#include <QDate>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qmc {

class AppButton;
class Form;
class PhoneNumberField;
class ProviderContainer;
class TextField;

// "/register": a new student's details, the account and its unverified profile row. The student
// then waits for an administrator's verification.
class RegisterScreen : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterScreen)

public:
    explicit RegisterScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~RegisterScreen() override;

    [[nodiscard]] std::optional<QDate> dateOfBirth() const { return m_dateOfBirth; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void pickDateOfBirth();
    void submit();
    QCoro::Task<> registerStudent();

    ProviderContainer &m_container;
    Form *m_form = nullptr;
    TextField *m_name = nullptr;
    TextField *m_email = nullptr;
    PhoneNumberField *m_mobile = nullptr;
    TextField *m_address = nullptr;
    TextField *m_pinCode = nullptr;
    TextField *m_dateField = nullptr;
    TextField *m_password = nullptr;
    AppButton *m_submit = nullptr;
    std::optional<QDate> m_dateOfBirth;
};

} // namespace qmc
