/*
 * Keeps bucket objects on the local filesystem as a data file under objects/<bucket> and a JSON
 * metadata file under meta/<bucket>, both at the object's key path, with new writes staged in tmp.
 * put writes both files to tmp with fsync, then, under the commit mutex, checks for an existing
 * object, creates the parent folders and renames metadata and then data into place. find reads
 * both back; remove deletes both and prunes folders left empty. The commit mutex serialises put's
 * commit step with remove; find takes no lock.
 */
#include "storage/object_store.h"

#include "core/random.h"
#include "core/timestamp.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace qmc::server {
namespace fs = std::filesystem;
namespace {

// The ETag is the lowercase hex of the MD5 digest, in double quotes: a 16-byte digest gives 34
// characters.
std::string md5Etag(std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    std::string out = "\"";
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        out += hex;
    }
    return out + "\"";
}

// Writes and flushes the whole buffer to a new file; the caller renames it into place.
bool writeDurably(const fs::path &file, std::string_view data)
{
    // O_EXCL makes the open fail when the name already exists, so an existing file is never
    // overwritten.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        // A short write loops for the remainder; a zero or negative return ends with failure.
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    // close is still called when fsync fails, and both must succeed for a true result.
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// size is written here, but readMeta does not read it back; find takes the size from the data file
// instead.
std::string metaJson(const StoredObject &object)
{
    boost::json::object meta {
        {"id", object.id},
        {"contentType", object.contentType},
        {"cacheControl", object.cacheControl},
        {"size", object.size},
        {"etag", object.etag},
        {"owner", object.owner},
        {"createdAt", object.createdAt},
        {"updatedAt", object.updatedAt},
    };
    return boost::json::serialize(meta);
}

// A missing or unparsable file gives nothing; a missing or non-string field reads as an empty
// string.
std::optional<StoredObject> readMeta(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    boost::system::error_code ec;
    const auto value = boost::json::parse(text.str(), ec);
    if (ec || !value.is_object())
        return std::nullopt;
    const auto &meta = value.as_object();
    const auto str = [&](const char *key) {
        const auto *v = meta.if_contains(key);
        return v && v->is_string() ? std::string(v->as_string()) : std::string();
    };
    StoredObject object;
    object.id = str("id");
    object.contentType = str("contentType");
    object.cacheControl = str("cacheControl");
    object.etag = str("etag");
    object.owner = str("owner");
    object.createdAt = str("createdAt");
    object.updatedAt = str("updatedAt");
    return object;
}

} // namespace

// Several values appear under two names: owner as owner and owner_id, id as version and id,
// updatedAt also as last_accessed_at and lastModified, and size also as contentLength.
boost::json::object StoredObject::toJson() const
{
    return {
        {"name", name},
        {"bucket_id", bucket},
        {"owner", owner},
        {"owner_id", owner},
        {"version", id},
        {"id", id},
        {"updated_at", updatedAt},
        {"created_at", createdAt},
        {"last_accessed_at", updatedAt},
        {"metadata",
            boost::json::object {
                {"eTag", etag},
                {"size", size},
                {"mimetype", contentType},
                {"cacheControl", cacheControl},
                {"lastModified", updatedAt},
                {"contentLength", size},
                {"httpStatusCode", 200},
            }},
        {"user_metadata", nullptr},
    };
}

ObjectStore::ObjectStore(fs::path root, std::set<std::string> buckets)
    : m_root(std::move(root)), m_buckets(std::move(buckets))
{
    // Folders are created only for the buckets configured here, and hasBucket tests the same set.
    fs::create_directories(m_root / "tmp");
    for (const auto &bucket : m_buckets) {
        fs::create_directories(dataDir(bucket));
        fs::create_directories(metaDir(bucket));
    }
    // Leftovers of uploads interrupted by a crash.
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(m_root / "tmp", ec))
        fs::remove(entry.path(), ec);
}

bool ObjectStore::hasBucket(std::string_view bucket) const
{
    return m_buckets.contains(std::string(bucket));
}

fs::path ObjectStore::dataDir(std::string_view bucket) const
{
    return m_root / "objects" / std::string(bucket);
}

fs::path ObjectStore::metaDir(std::string_view bucket) const
{
    return m_root / "meta" / std::string(bucket);
}

// The random UUID gives each staged file its own name, so concurrent uploads write separate temp
// files.
fs::path ObjectStore::tempFile() const
{
    return m_root / "tmp" / randomUuid();
}

ObjectStore::PutResult ObjectStore::put(const PutRequest &request)
{
    PutResult result;
    // Both locations are resolved before anything is written, so a key that escapes either folder
    // returns InvalidKey and creates no temp files.
    const auto dataFile = request.path.resolveUnder(dataDir(request.bucket));
    const auto metaFile = request.path.resolveUnder(metaDir(request.bucket));
    if (!dataFile || !metaFile) {
        result.status = PutStatus::InvalidKey;
        return result;
    }

    StoredObject &object = result.object;
    object.id = randomUuid();
    object.bucket = std::string(request.bucket);
    object.name = request.path.str();
    // An empty request value leaves the StoredObject's own default in place.
    if (!request.contentType.empty())
        object.contentType = request.contentType;
    if (!request.cacheControl.empty())
        object.cacheControl = request.cacheControl;
    object.size = request.data.size();
    object.etag = md5Etag(request.data);
    object.owner = request.owner;
    object.createdAt = object.updatedAt = formatPgInstant(nowUtc());

    const fs::path dataTemp = tempFile();
    const fs::path metaTemp = tempFile();
    std::error_code ec;
    // On a staging failure both temp files are removed and the live object files are not touched.
    if (!writeDurably(dataTemp, request.data) || !writeDurably(metaTemp, metaJson(object))) {
        fs::remove(dataTemp, ec);
        fs::remove(metaTemp, ec);
        return result;
    }

    // From here until the renames, the existence checks and moves run under one lock, so two puts,
    // or a put and a remove, cannot interleave on these steps.
    std::lock_guard lock(m_commitMutex);
    const auto cleanup = [&](PutStatus status) {
        fs::remove(dataTemp, ec);
        fs::remove(metaTemp, ec);
        result.status = status;
        return result;
    };
    if (fs::exists(*dataFile, ec)) {
        if (!request.upsert)
            return cleanup(PutStatus::AlreadyExists);
        if (fs::is_directory(*dataFile, ec))
            return cleanup(PutStatus::InvalidKey);
        // An upsert keeps the previous id and creation time when readable metadata exists, while
        // updatedAt keeps the new time.
        if (const auto previous = readMeta(*metaFile); previous && !previous->createdAt.empty()) {
            object.createdAt = previous->createdAt;
            object.id = previous->id;
        }
    }
    fs::create_directories(dataFile->parent_path(), ec);
    if (ec)
        return cleanup(PutStatus::InvalidKey); // a parent segment is an existing object
    fs::create_directories(metaFile->parent_path(), ec);
    if (ec)
        return cleanup(PutStatus::InvalidKey);
    // Both times came from one formatPgInstant call, so they differ only when the previous
    // createdAt was copied in above.
    if (object.createdAt != object.updatedAt) {
        // The replaced object kept its id and creation time; rewrite the metadata with them.
        fs::remove(metaTemp, ec);
        if (!writeDurably(metaTemp, metaJson(object)))
            return cleanup(PutStatus::IoError);
    }
    // Metadata first: the object becomes visible only when its bytes are renamed into place.
    fs::rename(metaTemp, *metaFile, ec);
    if (ec)
        return cleanup(PutStatus::IoError);
    fs::rename(dataTemp, *dataFile, ec);
    // If the data rename fails, the metadata file just renamed into place is removed again.
    if (ec) {
        fs::remove(*metaFile, ec);
        return cleanup(PutStatus::IoError);
    }
    result.status = PutStatus::Stored;
    return result;
}

std::optional<std::pair<StoredObject, fs::path>> ObjectStore::find(
    std::string_view bucket, const ObjectPath &path) const
{
    // Requires a configured bucket and a regular data file. Missing metadata gives a default
    // object, with bucket, name and size filled in from the arguments and the file; an empty
    // content type becomes application/octet-stream.
    if (!hasBucket(bucket))
        return std::nullopt;
    const auto dataFile = path.resolveUnder(dataDir(bucket));
    const auto metaFile = path.resolveUnder(metaDir(bucket));
    std::error_code ec;
    if (!dataFile || !metaFile || !fs::is_regular_file(*dataFile, ec))
        return std::nullopt;
    StoredObject object = readMeta(*metaFile).value_or(StoredObject {});
    object.bucket = std::string(bucket);
    object.name = path.str();
    object.size = fs::file_size(*dataFile, ec);
    if (ec)
        return std::nullopt;
    if (object.contentType.empty())
        object.contentType = "application/octet-stream";
    return std::make_pair(std::move(object), *dataFile);
}

std::vector<StoredObject> ObjectStore::remove(std::string_view bucket, const std::vector<ObjectPath> &paths)
{
    std::vector<StoredObject> removed;
    std::lock_guard lock(m_commitMutex);
    for (const auto &path : paths) {
        // find takes no lock itself, so calling it while m_commitMutex is held here does not
        // block.
        auto found = find(bucket, path);
        if (!found)
            continue;
        std::error_code ec;
        // An object that is not found, or whose data file cannot be deleted, is skipped; the
        // result lists only objects actually removed, as they were before deletion.
        if (!fs::remove(found->second, ec) || ec)
            continue;
        if (const auto metaFile = path.resolveUnder(metaDir(bucket))) {
            fs::remove(*metaFile, ec);
            pruneEmptyParents(metaFile->parent_path(), metaDir(bucket));
        }
        pruneEmptyParents(found->second.parent_path(), dataDir(bucket));
        removed.push_back(std::move(found->first));
    }
    return removed;
}

// Walks upward, removing empty folders until it reaches the canonical stop folder or an error.
// Removing objects/b/x/y/f deletes y and then x if each is empty, and stops at objects/b.
void ObjectStore::pruneEmptyParents(fs::path dir, const fs::path &stop) const
{
    std::error_code ec;
    const auto stopAt = fs::weakly_canonical(stop, ec);
    while (dir != stopAt && dir.has_relative_path() && fs::is_empty(dir, ec) && !ec) {
        if (!fs::remove(dir, ec))
            break;
        dir = dir.parent_path();
    }
}

} // namespace qmc::server
