#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qmc::server {

std::string base64UrlEncode(std::string_view raw);
std::optional<std::string> base64UrlDecode(std::string_view text);
std::string hexEncode(std::string_view raw);
// Percent-encodes every byte except the unreserved characters (letters, digits, "-._~") and
// those in `alsoKeep` (for example "/" for a URL path).
std::string percentEncode(std::string_view text, std::string_view alsoKeep = {});
std::string sha256Hex(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data); // raw 32 bytes
bool constantTimeEquals(std::string_view a, std::string_view b);

} // namespace qmc::server
