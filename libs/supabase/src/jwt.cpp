/*
 * Reads a JWT's payload claims without checking its signature: a shape check first, then base64url
 * and JSON decoding of the header and the payload.
 */
#include "jwt.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace supabase::detail {

namespace {

std::optional<QJsonObject> decodePart(const QString &part)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        part.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // Malformed base64url fails outright, because decoding aborts on errors instead of skipping
    // bad characters.
    if (!decoded)
        return std::nullopt;
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(*decoded, &error);
    // Valid JSON that is not an object, such as an array, also counts as a failure.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

std::optional<QJsonObject> decodeJwtPayload(const QString &token)
{
    // Requires two non-empty parts and allows an empty third, so an unsigned token ending in a dot
    // still matches.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]*$"));
    if (!shape.match(token).hasMatch())
        return std::nullopt;
    const auto parts = token.split(QLatin1Char('.'));
    // The header must decode to a JSON object even though only the payload is returned.
    if (!decodePart(parts[0]))
        return std::nullopt;
    return decodePart(parts[1]);
}

} // namespace supabase::detail
