#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace qmc {

// A row of "study_materials": a PDF in the "study_materials" bucket at file_path, served
// from file_url.
struct StudyMaterialModel
{
    QString id;
    QString title;
    QString filePath;
    QString fileUrl;
    QDateTime createdAt;
    bool isActive = true;

    [[nodiscard]] static StudyMaterialModel fromJson(const QJsonObject &json);
    [[nodiscard]] QJsonObject toJson() const;

    bool operator==(const StudyMaterialModel &) const = default;
};

} // namespace qmc
