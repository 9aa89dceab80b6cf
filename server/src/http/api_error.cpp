/*
 * Turns failures into HTTP replies. infoFor maps each ApiErrorKind to a default status and code.
 * The constructor applies that mapping, and the auth, custom and insufficientPrivilege factories
 * then overwrite the status, the code or the body. renderError picks the body shape from the kind:
 * a plain message for gateway kinds, the GoTrue layout for Auth, the caller's own object for
 * Custom, and code/details/hint/message for every other kind. jsonResponse builds an ordinary JSON
 * reply and is also used for successful responses.
 */
#include "http/api_error.h"

#include "core/json_writer.h"

#include <boost/json/value.hpp>

namespace qmc::server {
namespace {

struct KindInfo
{
    int status;
    const char *code;
};

// The API key kinds, Auth and Custom get an empty code; Auth and Custom also have their status
// replaced by their factories.
KindInfo infoFor(ApiErrorKind kind)
{
    switch (kind) {
    case ApiErrorKind::NoApiKey:
    case ApiErrorKind::InvalidApiKey:
        return {401, ""};
    case ApiErrorKind::NotFound:
        return {404, "not_found"};
    case ApiErrorKind::MethodNotAllowed:
        return {405, "method_not_allowed"};
    case ApiErrorKind::PayloadTooLarge:
        return {413, "PGRST413"};
    case ApiErrorKind::Internal:
        return {500, "internal_error"};
    case ApiErrorKind::RestParse:
        return {400, "PGRST100"};
    case ApiErrorKind::RestInvalidBody:
        return {400, "PGRST102"};
    case ApiErrorKind::RestRangeNotSatisfiable:
        return {416, "PGRST103"};
    case ApiErrorKind::RestSingular:
        return {406, "PGRST116"};
    case ApiErrorKind::RestRelationNotFound:
        return {400, "PGRST200"};
    case ApiErrorKind::RestPayloadColumn:
        return {400, "PGRST204"};
    case ApiErrorKind::RestTableNotFound:
        return {404, "PGRST205"};
    case ApiErrorKind::RestJwtInvalid:
        return {401, "PGRST301"};
    case ApiErrorKind::RestJwtExpired:
        return {401, "PGRST303"};
    case ApiErrorKind::RestUndefinedColumn:
        return {400, "42703"};
    case ApiErrorKind::RestInsufficientPrivilege:
        return {403, "42501"};
    case ApiErrorKind::RestUniqueViolation:
        return {409, "23505"};
    case ApiErrorKind::RestForeignKeyViolation:
        return {409, "23503"};
    case ApiErrorKind::RestNotNullViolation:
        return {400, "23502"};
    case ApiErrorKind::RestCheckViolation:
        return {400, "23514"};
    case ApiErrorKind::RestInvalidText:
        return {400, "22P02"};
    case ApiErrorKind::RestNoConflictTarget:
        return {400, "42P10"};
    case ApiErrorKind::RestWhereRequired:
        return {400, "21000"};
    case ApiErrorKind::Auth:
    case ApiErrorKind::Custom:
        return {400, ""};
    }
    // Reached only for a value outside the listed enumerators.
    return {500, ""};
}

// An absent text becomes JSON null, so error bodies always carry the "details" and "hint" keys.
boost::json::value optionalText(const std::optional<std::string> &text)
{
    return text ? boost::json::value(*text) : boost::json::value(nullptr);
}

} // namespace

// The message is kept both as what() and as the message field; status and code always start from
// the kind's defaults.
ApiError::ApiError(
    ApiErrorKind kind, std::string message, std::optional<std::string> details, std::optional<std::string> hint)
    : std::runtime_error(message), kind(kind), status(infoFor(kind).status), code(infoFor(kind).code),
      message(std::move(message)), details(std::move(details)), hint(std::move(hint))
{ }

ApiError ApiError::auth(int status, std::string code, std::string message)
{
    // This starts as 400 with an empty code, and both are replaced right after.
    ApiError error(ApiErrorKind::Auth, std::move(message));
    error.status = status;
    error.code = std::move(code);
    return error;
}

ApiError ApiError::custom(int status, boost::json::object body)
{
    // The message stays empty, since a Custom body is taken only from extra.
    ApiError error(ApiErrorKind::Custom, "");
    error.status = status;
    error.extra = std::move(body);
    return error;
}

// The code stays 42501 and only the status depends on the caller: 401 when anonymous, 403
// otherwise.
ApiError insufficientPrivilege(bool anonymous, const std::string &table)
{
    ApiError error(ApiErrorKind::RestInsufficientPrivilege,
        "new row violates row-level security policy for table \"" + table + "\"");
    error.status = anonymous ? 401 : 403;
    return error;
}

HttpResponse jsonResponse(
    const HttpRequest &request, http::status status, const std::string &body, std::string_view contentType)
{
    // The reply copies the request's HTTP version and keep-alive; prepare_payload sets
    // Content-Length from the body.
    HttpResponse response {status, request.version()};
    response.set(http::field::content_type, contentType);
    response.keep_alive(request.keep_alive());
    response.body() = body;
    response.prepare_payload();
    return response;
}

HttpResponse renderError(const ApiError &error, const HttpRequest &request)
{
    boost::json::object body;
    HttpResponse response {static_cast<http::status>(error.status), request.version()};
    switch (error.kind) {
    // These kinds send just the message and an optional hint; PayloadTooLarge is not listed, so it
    // takes the default layout with code PGRST413.
    case ApiErrorKind::NoApiKey:
    case ApiErrorKind::InvalidApiKey:
    case ApiErrorKind::NotFound:
    case ApiErrorKind::MethodNotAllowed:
    case ApiErrorKind::Internal:
        body["message"] = error.message;
        if (error.hint)
            body["hint"] = *error.hint;
        break;
    case ApiErrorKind::Auth: {
        auto version = request["X-Supabase-Api-Version"];
        // The header is compared as a string, which orders correctly only for values in the same
        // fixed-width form; a missing header selects the older layout.
        if (!version.empty() && version >= "2024-01-01") {
            body["code"] = error.code;
            body["message"] = error.message;
            response.set("X-Supabase-Api-Version", "2024-01-01");
        } else {
            // In the older layout "code" holds the numeric status, and the text code moves to
            // "error_code".
            body["code"] = error.status;
            body["error_code"] = error.code;
            body["msg"] = error.message;
        }
        // Extra members are merged last, so they can replace any member set above.
        for (const auto &member : error.extra)
            body[member.key()] = member.value();
        response.set("x-sb-error-code", error.code);
        break;
    }
    case ApiErrorKind::Custom:
        // Custom replaces the body entirely; status, code and message play no part.
        body = error.extra;
        break;
    default:
        body["code"] = error.code;
        body["details"] = optionalText(error.details);
        body["hint"] = optionalText(error.hint);
        body["message"] = error.message;
        // Every error in the default layout also names its code in Proxy-Status.
        response.set("Proxy-Status", "PostgREST; error=" + error.code);
        // Only the two JWT kinds add a bearer challenge, and it repeats the message.
        if (error.kind == ApiErrorKind::RestJwtExpired || error.kind == ApiErrorKind::RestJwtInvalid)
            response.set(http::field::www_authenticate,
                "Bearer error=\"invalid_token\", error_description=\"" + error.message + "\"");
        break;
    }
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.keep_alive(request.keep_alive());
    // A HEAD reply keeps its headers but is sent without a body.
    if (request.method() != http::verb::head)
        response.body() = toJsonText(body);
    response.prepare_payload();
    return response;
}

} // namespace qmc::server
