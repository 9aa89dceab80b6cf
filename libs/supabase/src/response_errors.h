#pragma once

#include "http_response.h"

#include <supabase/auth_exception.h>
#include <supabase/function_exception.h>
#include <supabase/postgrest_exception.h>
#include <supabase/storage_exception.h>

#include <QJsonValue>

namespace supabase::detail {

// Turn a failed HTTP answer into the typed error of its service.
PostgrestException postgrestError(const HttpResponse &response, const QByteArray &method);
AuthException authError(const HttpResponse &response);
StorageException storageError(const HttpResponse &response);
FunctionException functionError(const HttpResponse &response);

// A function or error body decoded by its content type: JSON, or else the text.
QJsonValue decodeBody(const HttpResponse &response);
// A JSON value as the error texts print it: strings bare, null as "null", the rest compact JSON.
QString displayText(const QJsonValue &value);

} // namespace supabase::detail
