/*
 * Draws every random value from libsodium and shapes it into UUIDs, URL-safe tokens, hex strings
 * or digit strings.
 */
#include "core/random.h"

#include "core/encoding.h"

#include <sodium.h>

#include <cstdio>
#include <vector>

namespace qmc::server {

std::string randomUuid()
{
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    // These two lines set the UUID version-4 and variant bits and leave the remaining 122 bits
    // random.
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
        bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11],
        bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string randomToken(std::size_t bytes)
{
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    return base64UrlEncode(raw);
}

std::string randomHex(std::size_t bytes)
{
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    return hexEncode(raw);
}

std::string randomDigits(int count)
{
    std::string digits;
    for (int i = 0; i < count; ++i)
        digits += static_cast<char>('0' + randombytes_uniform(10));
    return digits;
}

} // namespace qmc::server
