#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace supabase::detail {

// The claims of a JWT, without verifying its signature (the client never needs to);
// nothing when the text is not three base64url parts with a JSON header and payload.
std::optional<QJsonObject> decodeJwtPayload(const QString &token);

} // namespace supabase::detail
