/*
 * Parses a single "bytes=" Range header against a known object size into a ByteRange. Anything it
 * cannot read falls back to the whole object, and only a well-formed range that starts past the
 * end is reported unsatisfiable. The spec is split at its first dash, and the suffix form ("-N")
 * and the first-last form ("A-B" or "A-") are handled separately.
 */
#include "storage/byte_range.h"

#include <charconv>
#include <optional>

namespace qmc::server {
namespace {

// Accepts only a complete run of decimal digits: from_chars rejects signs and overflow, and a
// trailing character leaves end short of the text's end.
std::optional<std::uint64_t> number(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

ByteRange ByteRange::parse(std::string_view header, std::uint64_t size)
{
    ByteRange whole;
    header = trim(header);
    if (!header.starts_with("bytes="))
        return whole;
    const std::string_view spec = trim(header.substr(6));
    // Several ranges would need a multipart/byteranges reply; ignoring the header is allowed.
    if (spec.find(',') != std::string_view::npos)
        return whole;
    const std::size_t dash = spec.find('-');
    if (dash == std::string_view::npos)
        return whole;
    const std::string_view firstText = trim(spec.substr(0, dash));
    const std::string_view lastText = trim(spec.substr(dash + 1));

    ByteRange range;
    range.m_kind = Kind::Partial;
    if (firstText.empty()) {
        const auto suffix = number(lastText);
        if (!suffix)
            return whole;
        // A zero-length suffix, or any suffix against an empty object, cannot be served; e.g.
        // "bytes=-0" yields Unsatisfiable.
        if (*suffix == 0 || size == 0) {
            range.m_kind = Kind::Unsatisfiable;
            return range;
        }
        // A suffix longer than the object serves all of it. With size 100, "-500" gives 0..99 and
        // "-10" gives 90..99.
        range.m_first = *suffix >= size ? 0 : size - *suffix;
        range.m_last = size - 1;
        return range;
    }
    const auto first = number(firstText);
    if (!first)
        return whole;
    // For size 0, last stays 0, but the first >= size test below then catches every first value,
    // so the range is reported Unsatisfiable.
    std::uint64_t last = size == 0 ? 0 : size - 1;
    if (!lastText.empty()) {
        const auto parsed = number(lastText);
        if (!parsed || *parsed < *first)
            return whole;
        // An end past the object is clipped: with size 100, "bytes=50-1000" gives 50..99.
        last = std::min(*parsed, last);
    }
    if (*first >= size) {
        range.m_kind = Kind::Unsatisfiable;
        return range;
    }
    range.m_first = *first;
    range.m_last = last;
    return range;
}

} // namespace qmc::server
