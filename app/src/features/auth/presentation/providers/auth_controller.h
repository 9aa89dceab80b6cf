#pragma once

#include "core/state/async_notifier.h"

#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace qmc {

class AuthRepository;
struct Student;

// The auth controller's state carries no value: only whether an operation runs, finished or failed.
struct AuthOperationDone
{
    bool operator==(const AuthOperationDone &) const = default;
};

// The account operations the sign-in, registration and code pages start, with their progress
// as the state (loading while one runs, then data or the error). Each operation also rethrows
// its failure to the caller. Navigation is left to the route guard, which follows auth events.
class AuthController : public AsyncNotifier<AuthOperationDone>
{
public:
    struct Registration
    {
        QString address;
        QDate dateOfBirth;
        QString email;
        QString fullName;
        QString password;
        QString phone;
        QString pincode;
    };

    static inline const QString bannedMessage = QStringLiteral("Your account is banned. Please contact your teacher.");
    static inline const QString unverifiedMessage
        = QStringLiteral("Your account is not verified yet. Please contact your teacher.");

    QCoro::Task<AuthOperationDone> build() override;

    // Completes when the user may stay signed in: the administrator address, an administrator
    // profile, or a verified student who is not banned. Banned and unverified students are
    // signed out again before the failure is raised.
    QCoro::Task<> signIn(QString email, QString password);
    // Creates the account and its unverified "students" row.
    QCoro::Task<> signUp(Registration registration);
    QCoro::Task<> sendPasswordResetEmail(QString email);
    // Signs in with an e-mail code, with the same refusals as signIn().
    QCoro::Task<> verifyOTP(QString email, QString code);
    // Never throws; a failure only lands in the state.
    QCoro::Task<> signOut();

private:
    [[nodiscard]] std::shared_ptr<AuthRepository> repository();
    [[nodiscard]] QString adminEmail();
    // Signs a banned or unverified student out and throws the matching refusal.
    static QCoro::Task<> refuseBlockedStudent(std::shared_ptr<AuthRepository> repository, Student profile);
    void setDone();
    void setFailed(std::exception_ptr error);
};

} // namespace qmc
