/*
 * Converts between a "students" row and the Student struct. Reading goes through JsonFieldReader:
 * the required columns are read strictly, and the optional and flag columns fall back to defaults.
 * Writing emits every field except createdAt, passing the optional ones through jsonOrNull.
 */
#include "features/auth/domain/student.h"

#include "core/json/json_field_reader.h"

namespace qmc {

Student Student::fromJson(const QJsonObject &json)
{
    const JsonFieldReader row(json);
    Student student;
    // When the row has "auth_user_id", that column is the id. For example,
    // {"id":"7","auth_user_id":"abc"} gives id "abc". "id" is read only when that key is absent.
    student.id = row.isPresent(QStringLiteral("auth_user_id")) ? row.text(QStringLiteral("auth_user_id"))
                                                               : row.text(QStringLiteral("id"));
    student.fullName = row.text(QStringLiteral("full_name"));
    student.email = row.text(QStringLiteral("email"));
    student.phone = row.text(QStringLiteral("phone"));
    student.address = row.optionalText(QStringLiteral("address"));
    student.pincode = row.optionalText(QStringLiteral("pincode"));
    student.dob = row.optionalDateTime(QStringLiteral("dob"));
    // Both flags fall back to false, so a row without is_verified counts as unverified, and
    // sign-in refuses such a student.
    student.isVerified = row.booleanOr(QStringLiteral("is_verified"), false);
    student.isBanned = row.booleanOr(QStringLiteral("is_banned"), false);
    // With no role the profile counts as a student, so the controller applies its ban and
    // verification checks to it.
    student.role = row.textOr(QStringLiteral("role"), QStringLiteral("student"));
    // created_at is read as required, unlike dob, so a row without it fails to parse.
    student.createdAt = row.dateTime(QStringLiteral("created_at"));
    return student;
}

QJsonObject Student::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("full_name"), fullName},
        {QStringLiteral("email"), email},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("address"), jsonOrNull(address)},
        {QStringLiteral("pincode"), jsonOrNull(pincode)},
        {QStringLiteral("dob"), jsonOrNull(dob)},
        {QStringLiteral("is_verified"), isVerified},
        {QStringLiteral("is_banned"), isBanned},
        {QStringLiteral("role"), role},
    };
}

} // namespace qmc
