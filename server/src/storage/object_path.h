#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qmc::server {

// An object key inside one bucket, checked so that it can never name a file outside the bucket's
// folder: percent-decoded once, relative, '/'-separated, without empty, "." or ".." segments,
// backslashes, control characters or NUL.
class ObjectPath
{
public:
    // From a URL path: percent-decoded once, then checked.
    static std::optional<ObjectPath> parse(std::string_view encoded, std::string *error = nullptr);
    // From an object name that is already plain text (a JSON body's "prefixes").
    static std::optional<ObjectPath> fromName(std::string_view name, std::string *error = nullptr);
    static std::optional<std::string> percentDecode(std::string_view text);

    const std::string &str() const { return m_path; }

    // The file this object lives in under bucketDir, or nothing when the resolved location (after
    // following any symbolic links that exist) would leave bucketDir.
    std::optional<std::filesystem::path> resolveUnder(const std::filesystem::path &bucketDir) const;

    bool operator==(const ObjectPath &) const = default;

private:
    explicit ObjectPath(std::string path) : m_path(std::move(path)) { }

    std::string m_path;
};

} // namespace qmc::server
