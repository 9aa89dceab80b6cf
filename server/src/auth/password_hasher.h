#pragma once

#include <string>
#include <string_view>

namespace qmc::server {

// argon2id (libsodium) with 2 passes over 19 MiB, stored in the self-describing PHC string form,
// so that stronger parameters later still verify old hashes.
std::string hashPassword(std::string_view password);
bool verifyPassword(std::string_view hash, std::string_view password);
// Spends the time of one verification, so that unknown accounts answer as slowly as known ones.
void burnPasswordCheck(std::string_view password);

} // namespace qmc::server
