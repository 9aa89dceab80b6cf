/*
 * Implements the account operations as coroutines. Each one sets the state to loading, awaits the
 * repository, then sets data on success. On failure it stores the exception and rethrows it;
 * signOut only stores it. Each operation first takes a shared_ptr to itself, so the controller
 * survives its own suspension points. Sign-in and code sign-in load the user's "students" row. For
 * student-role profiles they sign banned or unverified accounts out before failing. The repository
 * and the administrator address are read from the provider container on each call.
 */
#include "features/auth/presentation/providers/auth_controller.h"

#include "core/backend/backend.h"
#include "core/common/debug_log.h"
#include "core/state/exception_text.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/data/auth_repository_provider.h"
#include "features/auth/domain/student.h"

#include <supabase/exception.h>

#include <QDateTime>
#include <QDebug>
#include <QJsonObject>

namespace qmc {

namespace {

using State = AsyncValue<AuthOperationDone>;

// Built outside the coroutines: GCC 12 cannot keep an initializer list in a coroutine frame.
QJsonObject fullNameMetadata(const QString &fullName)
{
    return {{QStringLiteral("full_name"), fullName}};
}

// Only the exact role "student" goes through the ban and verification checks. Any other role
// passes them untouched.
bool isStudent(const Student &profile)
{
    return profile.role == QLatin1String("student");
}

} // namespace

// The first state is data straight away, so the pages start idle rather than loading.
QCoro::Task<AuthOperationDone> AuthController::build()
{
    co_return AuthOperationDone {};
}

std::shared_ptr<AuthRepository> AuthController::repository()
{
    return ref().read(authRepositoryProvider);
}

// Read fresh from the installation settings on every call.
QString AuthController::adminEmail()
{
    return ref().read(installationSettingsProvider).adminEmail;
}

void AuthController::setDone()
{
    setState(State::data(AuthOperationDone {}));
}

void AuthController::setFailed(std::exception_ptr error)
{
    setState(State::fromException(std::move(error)));
}

// The repository and profile are taken by value, so both live in the coroutine frame across the
// signOut await. Bans are checked first, so a student who is both banned and unverified gets
// bannedMessage.
QCoro::Task<> AuthController::refuseBlockedStudent(std::shared_ptr<AuthRepository> repository, Student profile)
{
    if (!isStudent(profile))
        co_return;
    if (profile.isBanned) {
        // Signing out before throwing ends the session that the successful password check opened.
        co_await repository->signOut();
        throw supabase::Exception(bannedMessage);
    }
    if (!profile.isVerified) {
        co_await repository->signOut();
        throw supabase::Exception(unverifiedMessage);
    }
}

QCoro::Task<> AuthController::signIn(QString email, QString password)
{
    // Keeps this controller alive until the coroutine ends, because setState runs after several
    // awaits.
    const auto self = shared_from_this();
    setState(State::loading());
    try {
        const auto repo = repository();
        const QString administrator = adminEmail();
        const supabase::AuthResponse response = co_await repo->signIn(email, password);
        if (!response.user)
            throw supabase::Exception(QStringLiteral("Login failed"));
        const std::optional<Student> profile = co_await repo->getStudentProfile(response.user->id);
        if (!profile) {
            // Compared as exact strings, so only the administrator address, typed exactly, may
            // sign in without a profile row. Every other address needs one.
            if (email != administrator)
                throw supabase::Exception(QStringLiteral("User profile not found."));
        } else {
            co_await refuseBlockedStudent(repo, *profile);
        }
        setDone();
    } catch (...) {
        setFailed(std::current_exception());
        // Rethrown after being recorded, so the page awaiting the task can react too.
        throw;
    }
}

QCoro::Task<> AuthController::signUp(Registration registration)
{
    const auto self = shared_from_this();
    setState(State::loading());
    debugLog(QStringLiteral("DEBUG: Attempting to sign up with email: ") + registration.email);
    try {
        const auto repo = repository();
        const QJsonObject metadata = fullNameMetadata(registration.fullName);
        const supabase::AuthResponse response
            = co_await repo->signUp(registration.email, registration.password, metadata);
        debugLog(QStringLiteral("DEBUG: SignUp response received. User: %1, Session: %2")
                     .arg(response.user ? response.user->id : QStringLiteral("null"),
                         response.session ? QStringLiteral("true") : QStringLiteral("false")));
        if (!response.user)
            throw supabase::Exception(QStringLiteral("Registration failed: No user created."));
        // A missing session is only logged. The profile insert below still runs.
        if (!response.session)
            debugLog(QStringLiteral("DEBUG: Session is null. Email confirmation might be required."));

        debugLog(QStringLiteral("DEBUG: Creating student profile for userId: ") + response.user->id);
        Student student;
        student.id = response.user->id;
        student.fullName = registration.fullName;
        student.email = registration.email;
        student.phone = registration.phone;
        student.address = registration.address;
        student.pincode = registration.pincode;
        // An invalid date, such as an unset QDate, leaves dob empty. A valid date becomes local
        // midnight of that day.
        if (registration.dateOfBirth.isValid())
            student.dob = registration.dateOfBirth.startOfDay(Qt::LocalTime);
        // Not sent to the backend, because the insert payload leaves out created_at.
        student.createdAt = QDateTime::currentDateTime();
        try {
            co_await repo->createStudentProfile(student);
        } catch (...) {
            const QString error = exceptionText(std::current_exception());
            debugLog(QStringLiteral("DEBUG: Failed to create student profile: ") + error);
            // The repository already prefixed its own message, so the final text carries both
            // prefixes before the backend error.
            throw supabase::Exception(
                QStringLiteral("Failed to create student profile. Please contact support. Error: ") + error);
        }
        debugLog(QStringLiteral("DEBUG: Student profile created successfully."));
        setDone();
    } catch (...) {
        setFailed(std::current_exception());
        throw;
    }
}

QCoro::Task<> AuthController::sendPasswordResetEmail(QString email)
{
    const auto self = shared_from_this();
    setState(State::loading());
    try {
        co_await repository()->sendPasswordResetEmail(email);
        setDone();
    } catch (...) {
        setFailed(std::current_exception());
        throw;
    }
}

QCoro::Task<> AuthController::verifyOTP(QString email, QString code)
{
    const auto self = shared_from_this();
    setState(State::loading());
    try {
        const auto repo = repository();
        const supabase::AuthResponse response = co_await repo->verifyOTP(email, code);
        // Falls back to the session's current user when the verification response carries no user.
        const std::optional<supabase::User> user = response.user ? response.user : repo->currentUser();
        // With no user, or with a user who has no profile row, the code sign-in still ends as
        // done.
        if (user) {
            const std::optional<Student> profile = co_await repo->getStudentProfile(user->id);
            if (profile)
                co_await refuseBlockedStudent(repo, *profile);
        }
        setDone();
    } catch (...) {
        setFailed(std::current_exception());
        throw;
    }
}

QCoro::Task<> AuthController::signOut()
{
    const auto self = shared_from_this();
    setState(State::loading());
    try {
        co_await repository()->signOut();
        setDone();
    } catch (...) {
        // Recorded without being rethrown, so callers can await signOut without catching anything.
        setFailed(std::current_exception());
    }
}

} // namespace qmc
