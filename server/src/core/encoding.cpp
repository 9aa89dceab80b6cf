/*
 * Wraps libsodium, plus one hand-written loop, for the encodings and hashes the server uses:
 * unpadded base64url, lowercase hex, percent-encoding, SHA-256 as hex, raw HMAC-SHA256 and
 * constant-time comparison.
 */
#include "core/encoding.h"

#include <sodium.h>

#include <cctype>

namespace qmc::server {

std::string base64UrlEncode(std::string_view raw)
{
    std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char *>(raw.data()), raw.size(),
        sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // The length macro counts a terminating NUL, so the string is cut back to the first NUL
    // written by sodium.
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::optional<std::string> base64UrlDecode(std::string_view text)
{
    // Decoded data is never longer than its text, so text.size() bytes are enough. Invalid input
    // makes the decode fail and yields nullopt.
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(out.data()), out.size(), text.data(), text.size(), nullptr,
            &length, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING)
        != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

std::string hexEncode(std::string_view raw)
{
    // sodium_bin2hex needs room for a NUL after the 2n digits; pop_back removes it.
    std::string out(raw.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char *>(raw.data()), raw.size());
    out.pop_back();
    return out;
}

std::string percentEncode(std::string_view text, std::string_view alsoKeep)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The byte is passed as unsigned so that bytes above 0x7F do not reach isalnum as negative
        // values.
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~' || alsoKeep.find(c) != alsoKeep.npos) {
            out.push_back(c);
        } else {
            out.push_back('%');
            // Example: a space (0x20) becomes "%20", with uppercase hex digits taken from kHex.
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
    }
    return out;
}

std::string sha256Hex(std::string_view data)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(data.data()), data.size());
    return hexEncode(std::string_view(reinterpret_cast<const char *>(digest), sizeof digest));
}

std::string hmacSha256(std::string_view key, std::string_view data)
{
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char *>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char *>(data.data()), data.size());
    unsigned char digest[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_final(&state, digest);
    return std::string(reinterpret_cast<const char *>(digest), sizeof digest);
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    // Lengths are compared first, in ordinary time. Contents are then compared with sodium_memcmp,
    // whose time does not depend on where the strings differ.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace qmc::server
