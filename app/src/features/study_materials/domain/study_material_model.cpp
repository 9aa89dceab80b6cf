/*
 * Maps a study-material row to and from JSON: storage path, served URL, creation time and an
 * active flag.
 */
#include "features/study_materials/domain/study_material_model.h"

#include "core/json/json_field_reader.h"

namespace qmc {

StudyMaterialModel StudyMaterialModel::fromJson(const QJsonObject &json)
{
    const JsonFieldReader row(json);
    StudyMaterialModel material;
    material.id = row.text(QStringLiteral("id"));
    material.title = row.text(QStringLiteral("title"));
    material.filePath = row.text(QStringLiteral("file_path"));
    material.fileUrl = row.text(QStringLiteral("file_url"));
    material.createdAt = row.dateTime(QStringLiteral("created_at"));
    // Falls back to true, the member's default.
    material.isActive = row.booleanOr(QStringLiteral("is_active"), true);
    return material;
}

QJsonObject StudyMaterialModel::toJson() const
{
    // Keys mirror fromJson, so a converted material reads back equal. Only the column order
    // differs, which JSON objects ignore.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("file_path"), filePath},
        {QStringLiteral("file_url"), fileUrl},
        {QStringLiteral("created_at"), jsonDateTime(createdAt)},
        {QStringLiteral("is_active"), isActive},
    };
}

} // namespace qmc
