/*
 * Signs and checks compact HS256 tokens. Signing base64url-encodes the fixed header and the
 * claims, joins them with a dot, and appends the encoded HMAC-SHA256 of that text. verifyJwt
 * checks, in order: the three-part shape, the decoding, the alg header, the signature and then the
 * optional exp claim. It returns at the first failure with only error set, and valid stays false.
 */
#include "auth/jwt.h"

#include "core/encoding.h"
#include "core/json_writer.h"

#include <boost/json/parse.hpp>

namespace qmc::server {

std::string signJwt(const boost::json::object &claims, std::string_view secret)
{
    // The header text never changes, so it is encoded once, on first use.
    static const std::string header = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
    std::string signingInput = header + "." + base64UrlEncode(toJsonText(claims));
    return signingInput + "." + base64UrlEncode(hmacSha256(secret, signingInput));
}

JwtCheck verifyJwt(std::string_view token, std::string_view secret, std::int64_t now, std::int64_t leewaySeconds)
{
    JwtCheck check;
    auto firstDot = token.find('.');
    auto secondDot = firstDot == std::string_view::npos ? firstDot : token.find('.', firstDot + 1);
    // Exactly two dots are required. Both "a.b" and "a.b.c.d" fail here.
    if (secondDot == std::string_view::npos || token.find('.', secondDot + 1) != std::string_view::npos) {
        check.error = "Expected 3 parts in JWT";
        return check;
    }
    auto signingInput = token.substr(0, secondDot);
    auto signature = base64UrlDecode(token.substr(secondDot + 1));
    auto headerText = base64UrlDecode(token.substr(0, firstDot));
    auto payloadText = base64UrlDecode(token.substr(firstDot + 1, secondDot - firstDot - 1));
    if (!signature || !headerText || !payloadText) {
        check.error = "JWT cryptographic operation failed";
        return check;
    }
    boost::system::error_code ec;
    auto header = boost::json::parse(*headerText, ec);
    // A header naming any algorithm other than HS256 is refused before the signature is computed.
    if (ec || !header.is_object() || !header.as_object().contains("alg") || header.as_object().at("alg") != "HS256") {
        check.error = "JWT cryptographic operation failed";
        return check;
    }
    // The signature covers the header.payload text exactly as received. The payload is parsed only
    // after this check passes.
    if (!constantTimeEquals(*signature, hmacSha256(secret, signingInput))) {
        check.error = "JWT cryptographic operation failed";
        return check;
    }
    auto payload = boost::json::parse(*payloadText, ec);
    if (ec || !payload.is_object()) {
        check.error = "JWT claims are not an object";
        return check;
    }
    check.claims = payload.as_object();
    if (auto *exp = check.claims.if_contains("exp")) {
        std::int64_t expiry = 0;
        // exp may be an integer or a double, and a double is truncated, so 1000.9 counts as 1000.
        // Other JSON types, such as a string, fail.
        if (exp->is_int64())
            expiry = exp->get_int64();
        else if (exp->is_double())
            expiry = static_cast<std::int64_t>(exp->get_double());
        else {
            check.error = "JWT claim exp is not a number";
            return check;
        }
        // With exp = 1000 and a leeway of 0, a check at now = 1000 passes and one at 1001 is
        // reported as expired.
        if (now > expiry + leewaySeconds) {
            check.expired = true;
            check.error = "JWT expired";
            return check;
        }
    }
    check.valid = true;
    return check;
}

} // namespace qmc::server
