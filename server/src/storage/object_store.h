#pragma once

#include "storage/object_path.h"

#include <boost/json/object.hpp>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qmc::server {

struct StoredObject
{
    std::string id;
    std::string bucket;
    std::string name;
    std::string contentType = "application/octet-stream";
    std::string cacheControl = "no-cache";
    std::uint64_t size = 0;
    std::string etag; // quoted, as sent in the ETag header
    std::string owner;
    std::string createdAt;
    std::string updatedAt;

    // The row shape that storage answers for a removal.
    boost::json::object toJson() const;
};

// Objects of the public buckets as plain files under <root>/objects/<bucket>/<path>, with their
// metadata beside them under <root>/meta/<bucket>/<path>. Every write goes to <root>/tmp first and
// is renamed into place, so a failed or interrupted upload never leaves a partial object.
class ObjectStore
{
public:
    enum class PutStatus { Stored, AlreadyExists, InvalidKey, IoError };

    struct PutRequest
    {
        std::string_view bucket;
        ObjectPath path;
        std::string_view data;
        std::string contentType;
        std::string cacheControl;
        std::string owner;
        bool upsert = false;
    };

    struct PutResult
    {
        PutStatus status = PutStatus::IoError;
        StoredObject object;
    };

    ObjectStore(std::filesystem::path root, std::set<std::string> buckets);

    bool hasBucket(std::string_view bucket) const;
    PutResult put(const PutRequest &request);
    // The object's metadata and the file that holds its bytes.
    std::optional<std::pair<StoredObject, std::filesystem::path>> find(
        std::string_view bucket, const ObjectPath &path) const;
    // Removes what exists of the given objects and returns those removed; others are skipped.
    std::vector<StoredObject> remove(std::string_view bucket, const std::vector<ObjectPath> &paths);

private:
    std::filesystem::path dataDir(std::string_view bucket) const;
    std::filesystem::path metaDir(std::string_view bucket) const;
    std::filesystem::path tempFile() const;
    void pruneEmptyParents(std::filesystem::path dir, const std::filesystem::path &stop) const;

    std::filesystem::path m_root;
    std::set<std::string> m_buckets;
    std::mutex m_commitMutex;
};

} // namespace qmc::server
