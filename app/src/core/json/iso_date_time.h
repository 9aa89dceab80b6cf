#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace qmc::iso {

// Parses the timestamp forms the backend and the app exchange: "2024-04-30T08:00:00.5+00:00",
// "...Z", "...+0530", "...+05", a space instead of "T", a bare date, any number of fraction
// digits. A value with a zone (Z or an offset) comes back as a UTC QDateTime of the same
// instant; a value without one is local wall-clock time. Returns nullopt for anything else.
[[nodiscard]] std::optional<QDateTime> parseDateTime(const QString &text);

// "2024-04-30T08:00:00.000" for a local value, "2024-04-30T08:00:00.000Z" for any other
// (it is converted to UTC first).
[[nodiscard]] QString formatDateTime(const QDateTime &value);

} // namespace qmc::iso
