#pragma once

#include <QString>

namespace supabase::detail {

// A PKCE pair: 56 random bytes as base64url, and the unpadded base64url SHA-256 of that text.
struct Pkce
{
    QString verifier;
    QString challenge;

    static Pkce generate();
};

} // namespace supabase::detail
