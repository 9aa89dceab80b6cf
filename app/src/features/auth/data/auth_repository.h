#pragma once

#include "features/auth/domain/student.h"

#include <supabase/auth_response.h>
#include <supabase/auth_state.h>
#include <supabase/user.h>

#include <QJsonObject>
#include <QMetaObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QObject;

namespace supabase {
class Client;
}

namespace qmc {

// The app's only door to the auth service and to the signed-in user's "students" row. Keeps no
// state: the session is the backend client's. Calls may outlive the repository object (they
// only use the client, which lives for the whole run).
class AuthRepository
{
public:
    explicit AuthRepository(supabase::Client *client);

    [[nodiscard]] supabase::Client *client() const { return m_client; }

    // The user of the current session; nothing when signed out.
    [[nodiscard]] std::optional<supabase::User> currentUser() const;

    // Calls `listener` with the latest auth state at once (when there is one) and then with every
    // later one, for as long as `context` lives.
    QMetaObject::Connection authStateChanges(
        const QObject *context, std::function<void(const supabase::AuthState &)> listener) const;

    QCoro::Task<supabase::AuthResponse> signIn(QString email, QString password);
    QCoro::Task<supabase::AuthResponse> signUp(QString email, QString password, QJsonObject metadata);
    // Verifies a password-recovery code; a correct code signs the user in.
    QCoro::Task<supabase::AuthResponse> verifyOTP(QString email, QString code);
    QCoro::Task<> sendPasswordResetEmail(QString email);
    QCoro::Task<> signOut();

    // The "students" row of `userId`; nothing when there is none.
    QCoro::Task<std::optional<Student>> getStudentProfile(QString userId);
    // Inserts the row without "role" and "created_at", which the backend fills in.
    QCoro::Task<> createStudentProfile(Student student);

    // The insert payload of createStudentProfile().
    [[nodiscard]] static QJsonObject profileInsertPayload(const Student &student);

private:
    supabase::Client *m_client = nullptr;
};

} // namespace qmc
