#pragma once

#include "http/http_types.h"

#include <boost/json/object.hpp>

#include <optional>
#include <stdexcept>
#include <string>

namespace qmc::server {

// Every failure a handler reports. The kind fixes the status, the code and the body shape
// (gateway, PostgREST, GoTrue, storage); renderError() is the one place that turns it into a reply.
enum class ApiErrorKind {
    // gateway
    NoApiKey,
    InvalidApiKey,
    NotFound,
    MethodNotAllowed,
    PayloadTooLarge,
    Internal,
    // PostgREST
    RestParse, // PGRST100
    RestInvalidBody, // PGRST102
    RestRangeNotSatisfiable, // PGRST103
    RestSingular, // PGRST116
    RestRelationNotFound, // PGRST200
    RestPayloadColumn, // PGRST204
    RestTableNotFound, // PGRST205
    RestJwtInvalid, // PGRST301
    RestJwtExpired, // PGRST303
    RestUndefinedColumn, // 42703
    RestInsufficientPrivilege, // 42501 (401 for anonymous, 403 otherwise: pass the status)
    RestUniqueViolation, // 23505
    RestForeignKeyViolation, // 23503
    RestNotNullViolation, // 23502
    RestCheckViolation, // 23514
    RestInvalidText, // 22P02
    RestNoConflictTarget, // 42P10
    RestWhereRequired, // 21000
    // GoTrue: code text and status are given per error
    Auth,
    // storage and functions use their own shapes through Custom
    Custom,
};

struct ApiError : std::runtime_error
{
    ApiError(ApiErrorKind kind, std::string message, std::optional<std::string> details = std::nullopt,
        std::optional<std::string> hint = std::nullopt);

    static ApiError auth(int status, std::string code, std::string message);
    // A reply whose body the caller builds (storage, functions).
    static ApiError custom(int status, boost::json::object body);

    ApiErrorKind kind;
    int status = 500;
    std::string code;
    std::string message;
    std::optional<std::string> details;
    std::optional<std::string> hint;
    boost::json::object extra; // auth: extra members such as weak_password; custom: the whole body
};

ApiError insufficientPrivilege(bool anonymous, const std::string &table);

// Builds the reply. `request` decides version-dependent details (GoTrue's API version header).
HttpResponse renderError(const ApiError &error, const HttpRequest &request);

HttpResponse jsonResponse(const HttpRequest &request, http::status status, const std::string &body,
    std::string_view contentType = "application/json; charset=utf-8");

} // namespace qmc::server
