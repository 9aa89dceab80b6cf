/*
 * Holds the ordered list of schema migrations and applies each one newer than the highest version
 * recorded in schema_migrations. A pending migration's SQL and its bookkeeping row are committed
 * together in one IMMEDIATE transaction, so a failure leaves neither behind and the next run
 * retries from the same version. The list must stay non-empty and in ascending version order,
 * because latestSchemaVersion reads its last entry and the skip test compares each version against
 * the recorded maximum.
 */
#include "db/migrations.h"

#include "db/sqlite_connection.h"

#include <iostream>
#include <string>
#include <vector>

namespace qmc::server {
namespace {

// One schema step: a version compared against the recorded maximum, a description stored beside
// it, and SQL text run as one exec call.
struct Migration
{
    // Must be greater than the previous entry's version. Any version at or below the recorded
    // maximum is skipped, so an entry inserted with a reused or lower number never runs on a
    // database that is already past it.
    int version;
    // Stored in schema_migrations.description, which is NOT NULL, and printed once the migration
    // commits.
    const char *description;
    // Run inside the migration's own transaction, before its bookkeeping row is inserted.
    const char *sql;
};

// Public tables first, then the auth tables REST never exposes. Booleans are 0/1 integers.
const std::vector<Migration> kMigrations = {
    {1, "initial schema", R"SQL(
CREATE TABLE students (
    id TEXT PRIMARY KEY NOT NULL,
    auth_user_id TEXT,
    full_name TEXT NOT NULL,
    email TEXT NOT NULL,
    phone TEXT,
    address TEXT,
    pincode TEXT,
    dob TEXT,
    is_verified INTEGER NOT NULL DEFAULT 0,
    is_banned INTEGER NOT NULL DEFAULT 0,
    role TEXT DEFAULT 'student',
    created_at TEXT NOT NULL
);
CREATE INDEX students_created_at ON students(created_at);

CREATE TABLE exams (
    id TEXT PRIMARY KEY NOT NULL,
    title TEXT NOT NULL,
    start_datetime TEXT NOT NULL,
    end_datetime TEXT NOT NULL,
    created_by TEXT,
    security_level TEXT,
    created_at TEXT NOT NULL
);

CREATE TABLE questions (
    id TEXT PRIMARY KEY NOT NULL,
    exam_id TEXT NOT NULL REFERENCES exams(id) ON DELETE CASCADE,
    question_text TEXT NOT NULL,
    option_a TEXT,
    option_b TEXT,
    option_c TEXT,
    option_d TEXT,
    correct_option TEXT NOT NULL,
    image_url TEXT,
    created_at TEXT NOT NULL
);
CREATE INDEX questions_exam_id ON questions(exam_id);

CREATE TABLE exam_students (
    id TEXT PRIMARY KEY NOT NULL,
    exam_id TEXT NOT NULL REFERENCES exams(id) ON DELETE CASCADE,
    student_id TEXT NOT NULL REFERENCES students(id) ON DELETE CASCADE,
    created_at TEXT NOT NULL,
    UNIQUE (exam_id, student_id)
);
CREATE INDEX exam_students_student_id ON exam_students(student_id);

CREATE TABLE exam_results (
    id TEXT PRIMARY KEY NOT NULL,
    exam_id TEXT NOT NULL REFERENCES exams(id) ON DELETE CASCADE,
    student_id TEXT NOT NULL REFERENCES students(id) ON DELETE CASCADE,
    score_percentage REAL,
    created_at TEXT NOT NULL,
    UNIQUE (exam_id, student_id)
);
CREATE INDEX exam_results_student_id ON exam_results(student_id);

CREATE TABLE exam_answers (
    id TEXT PRIMARY KEY NOT NULL,
    exam_id TEXT NOT NULL REFERENCES exams(id) ON DELETE CASCADE,
    student_id TEXT NOT NULL REFERENCES students(id) ON DELETE CASCADE,
    question_id TEXT NOT NULL REFERENCES questions(id) ON DELETE CASCADE,
    selected_option TEXT,
    is_correct INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    UNIQUE (exam_id, student_id, question_id)
);

CREATE TABLE notifications (
    id TEXT PRIMARY KEY NOT NULL,
    title TEXT NOT NULL,
    message TEXT,
    created_at TEXT NOT NULL
);

CREATE TABLE user_devices (
    id TEXT PRIMARY KEY NOT NULL,
    user_id TEXT NOT NULL,
    fcm_token TEXT NOT NULL,
    last_active_at TEXT,
    created_at TEXT NOT NULL,
    UNIQUE (user_id, fcm_token)
);

CREATE TABLE banners (
    id TEXT PRIMARY KEY NOT NULL,
    title TEXT,
    image_url TEXT NOT NULL,
    is_active INTEGER DEFAULT 1,
    created_at TEXT NOT NULL
);

CREATE TABLE useful_links (
    id TEXT PRIMARY KEY NOT NULL,
    title TEXT NOT NULL,
    primary_url TEXT NOT NULL,
    secondary_url TEXT,
    created_by TEXT,
    created_at TEXT NOT NULL
);

CREATE TABLE study_materials (
    id TEXT PRIMARY KEY NOT NULL,
    title TEXT NOT NULL,
    file_path TEXT NOT NULL,
    file_url TEXT NOT NULL,
    is_active INTEGER DEFAULT 1,
    created_at TEXT NOT NULL
);

CREATE TABLE test_series (
    id TEXT PRIMARY KEY NOT NULL,
    title TEXT NOT NULL,
    duration_minutes INTEGER,
    security_mode TEXT,
    created_at TEXT NOT NULL
);

CREATE TABLE test_series_questions (
    id TEXT PRIMARY KEY NOT NULL,
    test_series_id TEXT NOT NULL REFERENCES test_series(id) ON DELETE CASCADE,
    question_text TEXT NOT NULL,
    image_url TEXT,
    option_a TEXT,
    option_b TEXT,
    option_c TEXT,
    option_d TEXT,
    correct_option TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX test_series_questions_series ON test_series_questions(test_series_id);

CREATE TABLE student_test_attempts (
    id TEXT PRIMARY KEY NOT NULL,
    test_series_id TEXT NOT NULL REFERENCES test_series(id) ON DELETE CASCADE,
    student_id TEXT NOT NULL REFERENCES students(id) ON DELETE CASCADE,
    score INTEGER,
    total_questions INTEGER,
    correct_answers INTEGER,
    wrong_answers INTEGER,
    time_taken_seconds INTEGER,
    submitted_at TEXT NOT NULL
);
CREATE INDEX student_test_attempts_series ON student_test_attempts(test_series_id);

CREATE TABLE student_test_answers (
    id TEXT PRIMARY KEY NOT NULL,
    attempt_id TEXT NOT NULL REFERENCES student_test_attempts(id) ON DELETE CASCADE,
    question_id TEXT NOT NULL REFERENCES test_series_questions(id) ON DELETE CASCADE,
    selected_option TEXT,
    is_correct INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
);
CREATE INDEX student_test_answers_attempt ON student_test_answers(attempt_id);

CREATE TABLE auth_users (
    id TEXT PRIMARY KEY NOT NULL,
    email TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    user_metadata TEXT NOT NULL DEFAULT '{}',
    email_confirmed_at TEXT,
    confirmation_sent_at TEXT,
    recovery_sent_at TEXT,
    last_sign_in_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE auth_sessions (
    id TEXT PRIMARY KEY NOT NULL,
    user_id TEXT NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
    created_at TEXT NOT NULL
);

CREATE TABLE auth_refresh_tokens (
    token_hash TEXT PRIMARY KEY NOT NULL,
    session_id TEXT NOT NULL REFERENCES auth_sessions(id) ON DELETE CASCADE,
    revoked_at INTEGER,
    created_at INTEGER NOT NULL
);
CREATE INDEX auth_refresh_tokens_session ON auth_refresh_tokens(session_id);

CREATE TABLE auth_codes (
    user_id TEXT NOT NULL REFERENCES auth_users(id) ON DELETE CASCADE,
    purpose TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    expires_at INTEGER NOT NULL,
    failed_attempts INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_id, purpose)
);
)SQL"},
};

} // namespace

// Relies on the list's order and non-emptiness; with the single entry shown it returns 1.
int latestSchemaVersion()
{
    return kMigrations.back().version;
}

void applyMigrations(SqliteConnection &connection)
{
    // IF NOT EXISTS lets the same call work on a fresh file and on one already migrated.
    // applied_at is filled by its CURRENT_TIMESTAMP default, since the insert below omits it.
    connection.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY NOT NULL, "
                    "description TEXT NOT NULL, applied_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    // MAX over an empty table is NULL, and COALESCE maps that to 0, so a new database runs every
    // migration from version 1 on.
    auto rows = connection.query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    // The single result cell, read as a 64-bit integer.
    auto current = std::get<std::int64_t>(rows.at(0).at(0));
    for (const auto &migration : kMigrations) {
        // Example: with version 1 recorded, current is 1, so the initial schema is skipped and
        // only entries numbered 2 or higher would run.
        if (migration.version <= current)
            continue;
        // IMMEDIATE takes SQLite's write lock at BEGIN, so no other connection can write between
        // the schema change and its record.
        connection.exec("BEGIN IMMEDIATE");
        try {
            connection.exec(migration.sql);
            // The version and description are bound as parameters rather than placed in the SQL
            // text.
            connection.query("INSERT INTO schema_migrations (version, description) VALUES (?, ?)",
                {std::int64_t {migration.version}, std::string {migration.description}});
            connection.exec("COMMIT");
        } catch (...) {
            // Both the schema change and its record are undone, and the error propagates, so no
            // later migration is attempted.
            connection.exec("ROLLBACK");
            throw;
        }
        // Printed only after COMMIT succeeds, one line per migration applied; nothing is printed
        // when the schema is already current.
        std::cout << "applied schema migration " << migration.version << " (" << migration.description << ")"
                  << std::endl;
    }
}

} // namespace qmc::server
