/*
 * Hashes passwords with libsodium's argon2id into the self-describing string form, checks a
 * password against such a string, and spends one verification's time when there is no real account
 * to check.
 */
#include "auth/password_hasher.h"

#include <sodium.h>

#include <stdexcept>

namespace qmc::server {
namespace {

constexpr unsigned long long kOpsLimit = 2;
constexpr std::size_t kMemLimit = 19u * 1024u * 1024u;

} // namespace

std::string hashPassword(std::string_view password)
{
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(
            hash, password.data(), password.size(), kOpsLimit, kMemLimit, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return hash;
}

bool verifyPassword(std::string_view hash, std::string_view password)
{
    std::string terminated(hash);
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

void burnPasswordCheck(std::string_view password)
{
    // The dummy hash is computed once, on the first call, so later calls cost only the
    // verification.
    static const std::string dummy = hashPassword("not-a-real-password");
    verifyPassword(dummy, password);
}

} // namespace qmc::server
