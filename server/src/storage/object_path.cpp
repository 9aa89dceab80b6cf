/*
 * Validates object keys that arrive either percent-encoded from a URL or as plain names, and maps
 * a valid key to a file under a bucket folder. parse decodes once and passes the result to
 * fromName, which applies the length, character and segment rules. resolveUnder then canonicalises
 * both the bucket folder and the target, and requires the target to lie strictly inside the bucket
 * folder.
 */
#include "storage/object_path.h"

namespace qmc::server {
namespace {

constexpr std::size_t kMaxPathBytes = 1024;
constexpr std::size_t kMaxSegmentBytes = 255;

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

bool fail(std::string *error, const char *text)
{
    if (error)
        *error = text;
    return false;
}

bool checkSegments(std::string_view path, std::string *error)
{
    std::size_t start = 0;
    // Using <= lets the segment after the last '/' be checked too, so a trailing '/' produces an
    // empty final segment and is refused; "a//b" fails at its second segment.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (segment.empty())
            return fail(error, "Object path has an empty segment");
        if (segment == "." || segment == "..")
            return fail(error, "Object path must not contain '.' or '..' segments");
        if (segment.size() > kMaxSegmentBytes)
            return fail(error, "Object path segment is too long");
        start = end + 1;
    }
    return true;
}

} // namespace

// Decodes exactly one layer: "%252e" becomes "%2e" and is not decoded again. Any byte may be
// produced, including '/' from "%2F", which then acts as a separator in fromName.
std::optional<std::string> ObjectPath::percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // An escape needs two characters after '%': "ab%4" fails, while "ab%41" gives "abA".
        if (i + 2 >= text.size())
            return std::nullopt;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

std::optional<ObjectPath> ObjectPath::parse(std::string_view encoded, std::string *error)
{
    const auto decoded = percentDecode(encoded);
    if (!decoded) {
        fail(error, "Object path has an invalid percent escape");
        return std::nullopt;
    }
    return fromName(*decoded, error);
}

std::optional<ObjectPath> ObjectPath::fromName(std::string_view name, std::string *error)
{
    const std::string path(name);
    if (path.empty()) {
        fail(error, "Object path is empty");
        return std::nullopt;
    }
    if (path.size() > kMaxPathBytes) {
        fail(error, "Object path is too long");
        return std::nullopt;
    }
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // Every byte below 0x20, plus DEL, is refused; this also covers a NUL produced by decoding
        // "%00".
        if (byte == 0 || byte < 0x20 || byte == 0x7f) {
            fail(error, "Object path must not contain control characters");
            return std::nullopt;
        }
        if (c == '\\') {
            fail(error, "Object path must not contain a backslash");
            return std::nullopt;
        }
    }
    if (path.front() == '/') {
        fail(error, "Object path must be relative");
        return std::nullopt;
    }
    if (!checkSegments(path, error))
        return std::nullopt;
    return ObjectPath(path);
}

std::optional<std::filesystem::path> ObjectPath::resolveUnder(const std::filesystem::path &bucketDir) const
{
    std::error_code ec;
    const auto base = std::filesystem::weakly_canonical(bucketDir, ec);
    if (ec)
        return std::nullopt;
    // weakly_canonical resolves symbolic links and "." or ".." along the part of the path that
    // exists, so a link inside the bucket that points outside yields a target that fails the
    // comparison below.
    const auto target = std::filesystem::weakly_canonical(base / std::filesystem::path(m_path), ec);
    if (ec)
        return std::nullopt;
    // Compare component-wise: a plain prefix test would accept "/data/bucket-evil" for "/data/bucket".
    auto b = base.begin();
    auto t = target.begin();
    for (; b != base.end(); ++b, ++t) {
        if (t == target.end() || *b != *t)
            return std::nullopt;
    }
    // The target needs at least one component beyond the base, so a key that resolves to the
    // bucket folder itself is refused.
    if (t == target.end())
        return std::nullopt;
    return target;
}

} // namespace qmc::server
