/*
 * Holds one known-valid JSON row for each record type, with a Field rule for every column and a
 * parseAndWrite function that runs the type's fromJson and then its toJson. The record tests copy
 * a valid row, alter one column (removing it, nulling it, or putting in a value from wrongValues),
 * and use isRequired to decide whether parsing must fail and name that column. recordKinds builds
 * the table once, as a function-local static, and hands it out by reference. Because the table is
 * a QMap, it is walked in key order, not in the order written.
 */
#pragma once

// Valid rows of every record type and how each of their columns must be read, shared by the
// table-driven record tests.

#include "features/auth/domain/student.h"
#include "features/common/domain/banner_model.h"
#include "features/common/domain/useful_link.h"
#include "features/exam/domain/exam.h"
#include "features/exam/domain/question.h"
#include "features/notifications/domain/notification_model.h"
#include "features/study_materials/domain/study_material_model.h"
#include "features/test_series/domain/test_answer.h"
#include "features/test_series/domain/test_attempt.h"
#include "features/test_series/domain/test_question.h"
#include "features/test_series/domain/test_series.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <functional>

namespace qmc::test {

// How a column behaves when it is missing, null or of another type.
enum class Field {
    // Missing, null or wrongly typed input must fail, naming the key.
    RequiredText,
    // Missing or null is accepted. A value of the wrong type still fails.
    OptionalText,
    // Missing or null is accepted and replaced by the record's default: for example, role becomes
    // "student" and security_level becomes "strict".
    TextWithDefault,
    // Missing or null is accepted and replaced by a default. The tests expect false for the
    // Student flags and true for is_active.
    BoolWithDefault,
    // Like BoolWithDefault for wrong types, except that a missing or null value fails.
    RequiredBool,
    // Required. Fractions, text, booleans and whole numbers beyond int range all fail.
    Integer,
    // Required date-time text that must parse; see wrongValues for what must be rejected.
    Date,
    // Missing or null is accepted and becomes nullopt, as Student dob shows.
    OptionalDate
};

// One entry per record type. The table tests read all three members and never change them.
struct RecordKind
{
    // A row that must parse. Several values are picked to differ from the defaults, for example
    // is_active false and security_level "none", so tests can tell a default from a value that was
    // read.
    QJsonObject validRow;
    // Every column toJson writes, each with its rule. The record tests compare the number of
    // entries here against the number of keys written, with Student writing one key fewer.
    QList<std::pair<QString, Field>> fields;
    // fromJson followed by toJson, so a table can drive every record type alike.
    std::function<QJsonObject(const QJsonObject &)> parseAndWrite;
};

// T must provide a static fromJson taking a QJsonObject and a toJson returning one. Any exception
// thrown by fromJson passes through the returned function unchanged.
template<typename T>
std::function<QJsonObject(const QJsonObject &)> through()
{
    return [](const QJsonObject &row) {
        return T::fromJson(row).toJson();
    };
}

// Malformed JSON gives a null document, whose object() is empty. A typo in a literal here would
// therefore show up as a failed row, not as a crash.
inline QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// C++20 `using enum` lets the table name Field values without the scope. The static is built on
// the first call only.
inline const QMap<QString, RecordKind> &recordKinds()
{
    using enum Field;
    // Some values here are edge cases on purpose: the Student created_at fraction ".5", the
    // TestQuestion image_url null in an otherwise valid row, and the microsecond fraction in
    // TestAttempt submitted_at.
    static const QMap<QString, RecordKind> kinds {
        {"Student",
            {object(R"({"id":"s1","full_name":"Asha Rao","email":"asha@example.com","phone":"+919876543210",
                    "address":"12 Hill Road","pincode":"560001","dob":"2004-05-01T00:00:00.000",
                    "is_verified":true,"is_banned":false,"role":"student","created_at":"2024-04-30T08:00:00.5+00:00"})"),
                {{"id", RequiredText}, {"full_name", RequiredText}, {"email", RequiredText}, {"phone", RequiredText},
                    {"address", OptionalText}, {"pincode", OptionalText}, {"dob", OptionalDate},
                    {"is_verified", BoolWithDefault}, {"is_banned", BoolWithDefault}, {"role", TextWithDefault},
                    {"created_at", Date}},
                through<Student>()}},
        {"Exam",
            {object(R"({"id":"e1","title":"Physics","start_datetime":"2024-04-30T08:00:00+00:00",
                    "end_datetime":"2024-04-30T09:00:00+00:00","created_by":"a1",
                    "created_at":"2024-04-29T10:00:00.25+00:00","security_level":"none"})"),
                {{"id", RequiredText}, {"title", RequiredText}, {"start_datetime", Date}, {"end_datetime", Date},
                    {"created_by", RequiredText}, {"created_at", Date}, {"security_level", TextWithDefault}},
                through<Exam>()}},
        {"Question",
            {object(R"({"id":"q1","exam_id":"e1","question_text":"2+2?","option_a":"3","option_b":"4",
                    "option_c":"5","option_d":"22","correct_option":"B","image_url":"cdn.example/x/q.png"})"),
                {{"id", RequiredText}, {"exam_id", RequiredText}, {"question_text", RequiredText},
                    {"option_a", RequiredText}, {"option_b", RequiredText}, {"option_c", RequiredText},
                    {"option_d", RequiredText}, {"correct_option", RequiredText}, {"image_url", OptionalText}},
                through<Question>()}},
        {"NotificationModel",
            {object(
                 R"({"id":"n1","title":"Holiday","message":"Closed on Friday","created_at":"2024-04-30T13:30:00.000"})"),
                {{"id", RequiredText}, {"title", RequiredText}, {"message", RequiredText}, {"created_at", Date}},
                through<NotificationModel>()}},
        {"BannerModel",
            {object(R"({"id":"b1","title":"Admissions","image_url":"cdn.example/x/b.jpg","is_active":false,
                    "created_at":"2024-04-30T08:00:00+00:00"})"),
                {{"id", RequiredText}, {"title", RequiredText}, {"image_url", RequiredText},
                    {"is_active", BoolWithDefault}, {"created_at", Date}},
                through<BannerModel>()}},
        {"UsefulLink",
            {object(R"({"id":"l1","title":"Board","primary_url":"cdn.example/a","secondary_url":"cdn.example/b",
                    "created_by":"a1","created_at":"2024-04-30T08:00:00+00:00"})"),
                {{"id", RequiredText}, {"title", RequiredText}, {"primary_url", RequiredText},
                    {"secondary_url", OptionalText}, {"created_by", OptionalText}, {"created_at", Date}},
                through<UsefulLink>()}},
        {"StudyMaterialModel",
            {object(R"({"id":"m1","title":"Notes","file_path":"pdfs/1_notes.pdf","file_url":"cdn.example/x/notes.pdf",
                    "created_at":"2024-04-30T08:00:00+00:00","is_active":false})"),
                {{"id", RequiredText}, {"title", RequiredText}, {"file_path", RequiredText}, {"file_url", RequiredText},
                    {"created_at", Date}, {"is_active", BoolWithDefault}},
                through<StudyMaterialModel>()}},
        {"TestSeries",
            {object(R"({"id":"t1","title":"Mock 1","duration_minutes":45,"security_mode":"strict",
                    "created_at":"2024-04-30T08:00:00+00:00"})"),
                {{"id", RequiredText}, {"title", RequiredText}, {"duration_minutes", Integer},
                    {"security_mode", RequiredText}, {"created_at", Date}},
                through<TestSeries>()}},
        {"TestQuestion",
            {object(R"({"id":"tq1","test_series_id":"t1","question_text":"Capital?","image_url":null,"option_a":"A1",
                    "option_b":"B1","option_c":"C1","option_d":"D1","correct_option":"C"})"),
                {{"id", RequiredText}, {"test_series_id", RequiredText}, {"question_text", RequiredText},
                    {"image_url", OptionalText}, {"option_a", RequiredText}, {"option_b", RequiredText},
                    {"option_c", RequiredText}, {"option_d", RequiredText}, {"correct_option", RequiredText}},
                through<TestQuestion>()}},
        {"TestAttempt",
            {object(R"({"id":"at1","test_series_id":"t1","student_id":"s1","score":7,"total_questions":10,
                    "correct_answers":7,"wrong_answers":2,"time_taken_seconds":600,
                    "submitted_at":"2024-04-30T08:00:00.123456+00:00"})"),
                {{"id", RequiredText}, {"test_series_id", RequiredText}, {"student_id", RequiredText},
                    {"score", Integer}, {"total_questions", Integer}, {"correct_answers", Integer},
                    {"wrong_answers", Integer}, {"time_taken_seconds", Integer}, {"submitted_at", Date}},
                through<TestAttempt>()}},
        {"TestAnswer",
            {object(R"({"id":"ta1","attempt_id":"at1","question_id":"tq1","selected_option":"A","is_correct":true})"),
                {{"id", RequiredText}, {"attempt_id", RequiredText}, {"question_id", RequiredText},
                    {"selected_option", RequiredText}, {"is_correct", RequiredBool}},
                through<TestAnswer>()}},
    };
    return kinds;
}

// For the four kinds listed, a missing or null column must fail. For every other kind, a missing
// or null column must still parse.
inline bool isRequired(Field field)
{
    return field == Field::RequiredText || field == Field::RequiredBool || field == Field::Integer
        || field == Field::Date;
}

// Values of the wrong JSON type for each kind of field (a date given a number, a boolean
// given a text, an integer given a fraction, ...).
inline QList<std::pair<const char *, QJsonValue>> wrongValues(Field field)
{
    // Every case returns at least two values. Each value must make parsing fail and name the
    // column, even when the column is optional.
    switch (field) {
    case Field::RequiredText:
    case Field::OptionalText:
    case Field::TextWithDefault:
        return {{"number", 1}, {"boolean", true}, {"object", QJsonObject {}}};
    case Field::BoolWithDefault:
    case Field::RequiredBool:
        return {{"text", "true"}, {"number", 1}};
    case Field::Integer:
        // 4294967296.0 is 2^32, a whole number past the 32-bit int range, so only the range check
        // can reject it.
        return {{"fraction", 7.5}, {"text", "7"}, {"boolean", true}, {"beyond int", 4294967296.0}};
    case Field::Date:
    case Field::OptionalDate:
        // "2024-02-30" has valid digits and layout, but February has no 30th, so a check of the
        // format alone would let it through.
        return {{"number", 1714464000}, {"unparsable text", "30/04/2024"}, {"impossible date", "2024-02-30T00:00:00Z"}};
    }
    // Reached only for a value outside the enumerators; such a field gets no wrong-type rows.
    return {};
}

} // namespace qmc::test
