#include "storage/storage_error.h"

namespace qmc::server {

ApiError StorageError::make(int statusCode, std::string code, std::string error, std::string message)
{
    boost::json::object body {
        {"statusCode", std::to_string(statusCode)},
        {"code", std::move(code)},
        {"error", std::move(error)},
        {"message", std::move(message)},
    };
    return ApiError::custom(statusCode >= 500 ? statusCode : 400, std::move(body));
}

ApiError StorageError::bucketNotFound()
{
    return make(404, "NoSuchBucket", "Bucket not found", "Bucket not found");
}

ApiError StorageError::objectNotFound()
{
    return make(404, "NoSuchKey", "not_found", "Object not found");
}

ApiError StorageError::duplicate()
{
    return make(409, "ResourceAlreadyExists", "Duplicate", "The resource already exists");
}

ApiError StorageError::accessDenied()
{
    return make(403, "AccessDenied", "Unauthorized", "new row violates row-level security policy");
}

ApiError StorageError::tooLarge()
{
    return make(413, "EntityTooLarge", "Payload too large", "The object exceeded the maximum allowed size");
}

ApiError StorageError::invalidKey(std::string message)
{
    return make(400, "InvalidKey", "Invalid Key", std::move(message));
}

ApiError StorageError::invalidRequest(std::string message)
{
    return make(400, "InvalidRequest", "Invalid Request", std::move(message));
}

ApiError StorageError::invalidJwt(std::string message)
{
    return make(400, "InvalidJWT", "Unauthorized", std::move(message));
}

ApiError StorageError::internal(std::string message)
{
    return make(500, "InternalError", "Internal Server Error", std::move(message));
}

} // namespace qmc::server
