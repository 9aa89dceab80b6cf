/*
 * Builds the signed JWT assertion. The header and claims are serialized to JSON, base64url-encoded
 * without padding and joined by a dot. That text is signed with RSA over SHA-256 through OpenSSL,
 * using the PEM private key, and the encoded signature is appended after a second dot. The
 * unique_ptr aliases free each OpenSSL object on every return path.
 */
#include "functions/service_account_assertion.h"

#include <boost/json/serialize.hpp>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace qmc::server {
namespace {

using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::optional<std::string> signRs256(const std::string &pem, std::string_view input)
{
    // The memory BIO reads pem in place without a copy; pem outlives it because both end with this
    // call.
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    if (!bio)
        return std::nullopt;
    KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    // Keys of other algorithms are rejected, because the header always claims RS256.
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA)
        return std::nullopt;
    MdCtxPtr ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t length = 0;
    // This first EVP_DigestSign passes a null output buffer, so it only reports the maximum
    // signature size in length.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1
        || EVP_DigestSign(
               ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char *>(input.data()), input.size())
            != 1)
        return std::nullopt;
    std::string signature(length, '\0');
    // The second call writes the signature and sets length to the bytes actually written, which
    // the resize below keeps.
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
            reinterpret_cast<const unsigned char *>(input.data()), input.size())
        != 1)
        return std::nullopt;
    signature.resize(length);
    return signature;
}

} // namespace

std::string ServiceAccountAssertion::base64Url(std::string_view bytes)
{
    // This alphabet uses '-' and '_' in place of '+' and '/', so the output can sit in a URL or
    // JWT.
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // Reserves the padded size, an upper bound, since the tail below emits fewer characters than a
    // padded tail would.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each full group of 3 bytes becomes 4 characters of 6 bits each: "Man" is 0x4D616E, which
    // gives "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16)
            | (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // A leftover byte gives 2 characters and two leftover bytes give 3, with no '=' padding: "M"
    // gives "TQ".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (i + 1 < bytes.size())
            out += alphabet[(v >> 6) & 63];
    }
    return out;
}

std::optional<std::string> ServiceAccountAssertion::create(
    const ServiceAccount &account, std::chrono::system_clock::time_point now, std::string *error)
{
    // Whole seconds since the epoch, as the numeric "iat" and "exp" claims expect.
    const auto issued = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    boost::json::object header {{"alg", "RS256"}, {"typ", "JWT"}};
    if (!account.privateKeyId.empty())
        header["kid"] = account.privateKeyId;
    const boost::json::object claims {
        {"iss", account.clientEmail},
        {"scope", kMessagingScope},
        {"aud", account.tokenUri},
        {"iat", issued},
        {"exp", issued + 3600},
    };
    const std::string input
        = base64Url(boost::json::serialize(header)) + "." + base64Url(boost::json::serialize(claims));
    const auto signature = signRs256(account.privateKeyPem, input);
    // A bad PEM, a non-RSA key and a failed signing all end in this one message.
    if (!signature) {
        if (error)
            *error = "the service account's private key is not a usable RSA key";
        return std::nullopt;
    }
    return input + "." + base64Url(*signature);
}

} // namespace qmc::server
