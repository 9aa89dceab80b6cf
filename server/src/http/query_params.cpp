/*
 * Turns a raw query string into ordered key/value pairs. The string is split on "&", each part is
 * split at its first "=", and both sides are percent-decoded with "+" read as a space. Lookups
 * scan the pairs in order and return the first match.
 */
#include "http/query_params.h"

namespace qmc::server {
namespace {

// Returns the value of one hex digit in either case, or -1 so the caller can keep a malformed
// escape as literal text.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // An escape needs two characters after the "%". A trailing "%4" or a bad escape such as
        // "%zz" is copied unchanged.
        if (c == '%' && i + 2 < text.size()) {
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

QueryParams QueryParams::parse(std::string_view query)
{
    QueryParams params;
    while (!query.empty()) {
        auto amp = query.find('&');
        auto part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view {} : query.substr(amp + 1);
        // Empty parts, as in "a=1&&b=2" or a trailing "&", are skipped. A part without "=", such
        // as "flag", gets an empty value.
        if (part.empty())
            continue;
        auto eq = part.find('=');
        std::string key = percentDecode(part.substr(0, eq), true);
        std::string value = eq == std::string_view::npos ? std::string {} : percentDecode(part.substr(eq + 1), true);
        params.m_items.emplace_back(std::move(key), std::move(value));
    }
    return params;
}

std::optional<std::string> QueryParams::get(std::string_view key) const
{
    for (const auto &[name, value] : m_items) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

} // namespace qmc::server
