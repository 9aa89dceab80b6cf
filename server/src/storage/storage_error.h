#pragma once

#include "http/api_error.h"

#include <string>

namespace qmc::server {

// Storage answers client errors with HTTP 400 and the real status as a string in the body, as the
// hosted storage service does; clients read "statusCode" from there.
struct StorageError
{
    static ApiError make(int statusCode, std::string code, std::string error, std::string message);

    static ApiError bucketNotFound();
    static ApiError objectNotFound();
    static ApiError duplicate();
    static ApiError accessDenied();
    static ApiError tooLarge();
    static ApiError invalidKey(std::string message);
    static ApiError invalidRequest(std::string message);
    static ApiError invalidJwt(std::string message);
    static ApiError internal(std::string message);
};

} // namespace qmc::server
