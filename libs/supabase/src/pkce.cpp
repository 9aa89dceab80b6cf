/*
 * Builds a PKCE verifier and its SHA-256 challenge from system randomness.
 */
#include "pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace supabase::detail {

Pkce Pkce::generate()
{
    QByteArray random(56, Qt::Uninitialized);
    // The system generator draws from the operating system's cryptographic source.
    QRandomGenerator::system()->generate(random.begin(), random.end());
    const auto encoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    Pkce pkce;
    // 56 bytes encode to 75 unpadded base64url characters.
    pkce.verifier = QString::fromLatin1(random.toBase64(encoding));
    // The challenge hashes the verifier text, not the raw bytes; the 32 hash bytes give 43
    // characters.
    pkce.challenge = QString::fromLatin1(
        QCryptographicHash::hash(pkce.verifier.toLatin1(), QCryptographicHash::Sha256).toBase64(encoding));
    return pkce;
}

} // namespace supabase::detail
