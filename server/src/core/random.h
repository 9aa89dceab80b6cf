#pragma once

#include <string>

namespace qmc::server {

// All randomness of the server comes from libsodium's CSPRNG.
std::string randomUuid();
std::string randomToken(std::size_t bytes); // base64url without padding
std::string randomHex(std::size_t bytes);
std::string randomDigits(int count);

} // namespace qmc::server
