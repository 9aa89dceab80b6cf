/*
 * Wraps the backend client's auth calls and "students" table queries as coroutines that the
 * controller awaits. Each coroutine copies the client pointer into a local before its first
 * suspension and uses only that local afterwards, so it reads no member of this object after
 * resuming. Failures of sign-up, recovery-code checks and reset mails are logged and rethrown
 * unchanged. A failed profile insert is logged and rethrown as a new exception that carries the
 * original text. A profile read turns a missing row into an empty optional.
 */
#include "features/auth/data/auth_repository.h"

#include "core/common/debug_log.h"
#include "core/state/exception_text.h"

#include <supabase/auth_client.h>
#include <supabase/client.h>
#include <supabase/exception.h>

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace qmc {

namespace {

// Only meaningful inside a catch block, where std::current_exception refers to the exception being
// handled.
QString currentErrorText()
{
    return exceptionText(std::current_exception());
}

// Formats a value on one line for the debug log. Any value that is not an array is read as an
// object, so a scalar or null prints as "{}".
QString compactJson(const QJsonValue &value)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

} // namespace

AuthRepository::AuthRepository(supabase::Client *client) : m_client(client)
{ }

std::optional<supabase::User> AuthRepository::currentUser() const
{
    return m_client->auth().currentUser();
}

QMetaObject::Connection AuthRepository::authStateChanges(
    const QObject *context, std::function<void(const supabase::AuthState &)> listener) const
{
    return m_client->auth().onAuthStateChange(context, std::move(listener));
}

QCoro::Task<supabase::AuthResponse> AuthRepository::signIn(QString email, QString password)
{
    supabase::Client *client = m_client;
    co_return co_await client->auth().signInWithPassword(email, password);
}

QCoro::Task<supabase::AuthResponse> AuthRepository::signUp(QString email, QString password, QJsonObject metadata)
{
    supabase::Client *client = m_client;
    try {
        co_return co_await client->auth().signUp(email, password, metadata);
    } catch (...) {
        // Logged, then rethrown unchanged, so the caller still sees the backend's own exception
        // type and message.
        debugLog(QStringLiteral("DEBUG: signUp failed in repository: ") + currentErrorText());
        throw;
    }
}

QCoro::Task<supabase::AuthResponse> AuthRepository::verifyOTP(QString email, QString code)
{
    supabase::Client *client = m_client;
    try {
        // Checks the code as a password-recovery code, not as a sign-up confirmation.
        co_return co_await client->auth().verifyRecoveryOtp(email, code);
    } catch (...) {
        debugLog(QStringLiteral("DEBUG: verifyOTP failed: ") + currentErrorText());
        throw;
    }
}

QCoro::Task<> AuthRepository::sendPasswordResetEmail(QString email)
{
    supabase::Client *client = m_client;
    try {
        co_await client->auth().resetPasswordForEmail(email);
    } catch (...) {
        debugLog(QStringLiteral("DEBUG: sendPasswordResetEmail failed: ") + currentErrorText());
        throw;
    }
}

QCoro::Task<> AuthRepository::signOut()
{
    supabase::Client *client = m_client;
    co_await client->auth().signOut();
}

QCoro::Task<std::optional<Student>> AuthRepository::getStudentProfile(QString userId)
{
    supabase::Client *client = m_client;
    const std::optional<QJsonObject> row
        = co_await client->from(QStringLiteral("students")).select().eq(QStringLiteral("id"), userId).maybeSingle();
    if (!row)
        co_return std::nullopt;
    // A malformed row makes Student::fromJson throw, and that exception reaches the awaiting
    // caller.
    co_return Student::fromJson(*row);
}

QCoro::Task<> AuthRepository::createStudentProfile(Student student)
{
    supabase::Client *client = m_client;
    const QJsonObject payload = profileInsertPayload(student);
    // The log shows the full student JSON, including the role that the payload leaves out.
    debugLog(QStringLiteral("DEBUG: Inserting student into DB: ") + compactJson(student.toJson()));
    try {
        // The trailing select() asks the backend to return the inserted rows so that they can be
        // logged.
        const QJsonArray rows = co_await client->from(QStringLiteral("students")).insert(payload).select();
        debugLog(QStringLiteral("DEBUG: Insert successful. Result: ") + compactJson(rows));
    } catch (...) {
        const QString error = currentErrorText();
        debugLog(QStringLiteral("DEBUG: Insert failed in repository: ") + error);
        // Every failure, whatever its type, becomes a supabase::Exception whose message is this
        // prefix followed by the original text.
        throw supabase::Exception(QStringLiteral("Failed to insert student into database: ") + error);
    }
}

QJsonObject AuthRepository::profileInsertPayload(const Student &student)
{
    // The backend assigns "role" and "created_at"; a client that sent "role" could pick its own.
    QJsonObject payload = student.toJson();
    payload.remove(QStringLiteral("role"));
    payload.remove(QStringLiteral("created_at"));
    return payload;
}

} // namespace qmc
