#include "storage/storage_controller.h"

#include "auth/caller_resolver.h"
#include "core/data_directory.h"
#include "core/server_context.h"
#include "storage/byte_range.h"
#include "storage/multipart_form.h"
#include "storage/storage_error.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <fstream>
#include <iostream>

namespace qmc::server {
namespace {

// The object path as sent, still percent-encoded: everything of the target's path after the
// segment that names the bucket. Taking it raw keeps "%2F" and "%25" from being decoded twice.
std::string rawObjectPath(const HttpRequest &request, std::string_view bucketSegmentPrefix)
{
    std::string_view target = request.target();
    target = target.substr(0, target.find('?'));
    const std::size_t prefix = target.find(bucketSegmentPrefix);
    if (prefix == std::string_view::npos)
        return {};
    std::string_view rest = target.substr(prefix + bucketSegmentPrefix.size());
    const std::size_t slash = rest.find('/'); // skip the bucket segment
    return slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash + 1));
}

ObjectPath objectPathOf(const RequestContext &request, std::string_view prefix)
{
    std::string error;
    auto path = ObjectPath::parse(rawObjectPath(request.request, prefix), &error);
    if (!path)
        throw StorageError::invalidKey("Invalid key: " + error);
    return *path;
}

HttpResponse jsonReply(const RequestContext &request, const boost::json::value &body)
{
    return jsonResponse(request.request, http::status::ok, boost::json::serialize(body));
}

std::string headerOr(const HttpRequest &request, http::field field, std::string fallback)
{
    const auto value = request[field];
    return value.empty() ? fallback : std::string(value);
}

std::string readFileRange(const std::filesystem::path &file, std::uint64_t first, std::uint64_t length)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw StorageError::internal("The object could not be read");
    in.seekg(static_cast<std::streamoff>(first));
    std::string data(length, '\0');
    in.read(data.data(), static_cast<std::streamsize>(length));
    if (static_cast<std::uint64_t>(in.gcount()) != length)
        throw StorageError::internal("The object could not be read");
    return data;
}

} // namespace

StorageController::StorageController(ServerContext &context, std::uint64_t maxObjectBytes)
    : m_context(context),
      m_store(context.dataDir().storageDir(), std::set<std::string>(std::begin(kBuckets), std::end(kBuckets))),
      m_maxObjectBytes(maxObjectBytes)
{ }

Caller StorageController::requireAdministrator(const RequestContext &request) const
{
    Caller caller;
    try {
        caller = m_context.callers().resolve(request);
    } catch (const ApiError &error) {
        if (error.kind == ApiErrorKind::RestJwtExpired)
            throw StorageError::invalidJwt("jwt expired");
        if (error.kind == ApiErrorKind::RestJwtInvalid)
            throw StorageError::invalidJwt("invalid signature");
        throw;
    }
    if (!caller.isAdmin())
        throw StorageError::accessDenied();
    return caller;
}

std::string StorageController::bucketOf(const RequestContext &request) const
{
    std::string bucket = request.param("bucket");
    if (!m_store.hasBucket(bucket))
        throw StorageError::bucketNotFound();
    return bucket;
}

HttpResponse StorageController::upload(const RequestContext &request, bool replace)
{
    const Caller caller = requireAdministrator(request);
    const std::string bucket = bucketOf(request);
    ObjectPath path = objectPathOf(request, "/object/");

    const HttpRequest &message = request.request;
    const std::string requestType = headerOr(message, http::field::content_type, "");
    std::string_view data;
    std::string contentType;
    std::string cacheControl;
    std::optional<MultipartForm> form;
    if (MultipartForm::boundaryOf(requestType) || requestType.starts_with("multipart/form-data")) {
        std::string error;
        form = MultipartForm::parse(requestType, message.body(), &error);
        if (!form)
            throw StorageError::invalidRequest("Malformed multipart body: " + error);
        const auto *file = form->filePart();
        if (!file)
            throw StorageError::invalidRequest("The multipart body has no file part");
        data = file->body;
        const auto *typeField = form->field("contentType");
        contentType = typeField ? std::string(typeField->body) : file->contentType;
        const auto *cacheField = form->field("cacheControl");
        cacheControl
            = cacheField && !cacheField->body.empty() ? "max-age=" + std::string(cacheField->body) : "no-cache";
    } else {
        data = message.body();
        contentType = requestType;
        cacheControl = headerOr(message, http::field::cache_control, "no-cache");
    }
    if (data.size() > m_maxObjectBytes)
        throw StorageError::tooLarge();

    const bool upsert = replace || message["x-upsert"] == "true";
    const auto result = m_store.put({.bucket = bucket,
        .path = path,
        .data = data,
        .contentType = contentType.empty() ? "application/octet-stream" : contentType,
        .cacheControl = cacheControl,
        .owner = caller.userId,
        .upsert = upsert});
    switch (result.status) {
    case ObjectStore::PutStatus::Stored:
        break;
    case ObjectStore::PutStatus::AlreadyExists:
        throw StorageError::duplicate();
    case ObjectStore::PutStatus::InvalidKey:
        throw StorageError::invalidKey("Invalid key: a folder or object of that name is in the way");
    case ObjectStore::PutStatus::IoError:
        std::cerr << "storage: writing " << bucket << "/" << path.str() << " failed" << std::endl;
        throw StorageError::internal("The object could not be stored");
    }
    return jsonReply(request, boost::json::object {{"Id", result.object.id}, {"Key", bucket + "/" + path.str()}});
}

HttpResponse StorageController::download(const RequestContext &request)
{
    const std::string bucket = bucketOf(request);
    const ObjectPath path = objectPathOf(request, "/object/public/");
    const auto found = m_store.find(bucket, path);
    if (!found)
        throw StorageError::objectNotFound();
    const StoredObject &object = found->first;
    const HttpRequest &message = request.request;

    HttpResponse response {http::status::ok, message.version()};
    response.keep_alive(message.keep_alive());
    response.set(http::field::content_type, object.contentType);
    response.set(http::field::cache_control, object.cacheControl);
    response.set(http::field::etag, object.etag);
    response.set(http::field::accept_ranges, "bytes");

    if (message[http::field::if_none_match] == object.etag) {
        response.result(http::status::not_modified);
        return response;
    }
    auto range = ByteRange::parse(message[http::field::range], object.size);
    const auto ifRange = message[http::field::if_range];
    if (!ifRange.empty() && ifRange != object.etag)
        range = ByteRange::parse("", object.size); // changed since the client's copy: send it whole
    const bool head = message.method() == http::verb::head;
    switch (range.kind()) {
    case ByteRange::Kind::Unsatisfiable:
        response.result(http::status::range_not_satisfiable);
        response.set(http::field::content_range, "bytes */" + std::to_string(object.size));
        response.content_length(0);
        return response;
    case ByteRange::Kind::Partial:
        response.result(http::status::partial_content);
        response.set(http::field::content_range,
            "bytes " + std::to_string(range.first()) + "-" + std::to_string(range.last()) + "/"
                + std::to_string(object.size));
        if (!head)
            response.body() = readFileRange(found->second, range.first(), range.length());
        response.content_length(range.length());
        return response;
    case ByteRange::Kind::Whole:
        if (!head)
            response.body() = readFileRange(found->second, 0, object.size);
        response.content_length(object.size);
        return response;
    }
    return response;
}

HttpResponse StorageController::removeMany(const RequestContext &request)
{
    requireAdministrator(request);
    const std::string bucket = bucketOf(request);
    boost::system::error_code ec;
    const auto body = boost::json::parse(request.request.body(), ec);
    const auto *prefixes = !ec && body.is_object() ? body.as_object().if_contains("prefixes") : nullptr;
    if (!prefixes || !prefixes->is_array() || prefixes->as_array().empty())
        throw StorageError::invalidRequest("body must have a non-empty \"prefixes\" array of object names");
    std::vector<ObjectPath> paths;
    for (const auto &entry : prefixes->as_array()) {
        if (!entry.is_string())
            throw StorageError::invalidRequest("every prefix must be a string");
        // Names that could never be stored cannot exist: skip them as missing objects are skipped.
        if (auto path = ObjectPath::fromName(entry.as_string()))
            paths.push_back(std::move(*path));
    }
    boost::json::array removed;
    for (const auto &object : m_store.remove(bucket, paths))
        removed.push_back(object.toJson());
    return jsonReply(request, removed);
}

HttpResponse StorageController::removeOne(const RequestContext &request)
{
    requireAdministrator(request);
    const std::string bucket = bucketOf(request);
    const auto removed = m_store.remove(bucket, {objectPathOf(request, "/object/")});
    if (removed.empty())
        throw StorageError::objectNotFound();
    return jsonReply(request, boost::json::object {{"message", "Successfully deleted"}});
}

boost::json::object StorageController::bucketJson(const std::string &name)
{
    return {
        {"id", name},
        {"name", name},
        {"owner", ""},
        {"public", true},
        {"file_size_limit", nullptr},
        {"allowed_mime_types", nullptr},
        {"created_at", "2024-01-01T00:00:00+00:00"},
        {"updated_at", "2024-01-01T00:00:00+00:00"},
    };
}

HttpResponse StorageController::listBuckets(const RequestContext &request)
{
    boost::json::array buckets;
    for (const char *name : kBuckets)
        buckets.push_back(bucketJson(name));
    return jsonReply(request, buckets);
}

HttpResponse StorageController::getBucket(const RequestContext &request)
{
    const std::string id = request.param("bucket");
    if (!m_store.hasBucket(id))
        throw StorageError::bucketNotFound();
    return jsonReply(request, bucketJson(id));
}

} // namespace qmc::server
