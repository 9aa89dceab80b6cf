/*
 * Builds compact JWT strings for tests. The header and claims are base64url-encoded without
 * padding and joined by dots, with fixed text in the signature slot instead of a real signature.
 */
#include "support/test_jwt.h"

#include <QJsonDocument>

namespace qmc::testing {

QString makeJwt(const QJsonObject &claims)
{
    const auto encoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    const QByteArray header
        = QJsonDocument(QJsonObject {{"alg", "HS256"}, {"typ", "JWT"}}).toJson(QJsonDocument::Compact);
    const QByteArray payload = QJsonDocument(claims).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(header.toBase64(encoding) + '.' + payload.toBase64(encoding) + '.'
        + QByteArray("signature").toBase64(encoding));
}

QString fakeAnonKey()
{
    return makeJwt({{"iss", "qmc"}, {"role", "anon"}, {"exp", 4102444800LL}});
}

} // namespace qmc::testing
