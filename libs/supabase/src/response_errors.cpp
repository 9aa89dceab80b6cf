/*
 * Turns a failed HTTP answer into the exception type of its service (REST, auth, storage or
 * functions). Fields are taken from the body when it parses as a JSON object; otherwise the raw
 * body text or the status line is used. Shared helpers parse the object, choose a status text and
 * print JSON values. A field that is absent and has no other fallback is printed as the text
 * `null`.
 */
#include "response_errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace supabase::detail {

namespace {

std::optional<QJsonObject> jsonObject(const QByteArray &body)
{
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(body, &error);
    // Arrays, scalars and parse failures all give nullopt, so callers fall back to the raw text.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QString reasonOf(const HttpResponse &response)
{
    // An empty reason phrase falls back to the status number, for example `HTTP 404`.
    return response.reason.isEmpty() ? QStringLiteral("HTTP %1").arg(response.status) : response.reason;
}

QString firstText(const QJsonObject &json, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto value = json.value(QLatin1String(key));
        // The first key whose value is present and not null wins, even if its text is empty:
        // `{"msg":null,"message":"x"}` gives `x`.
        if (!value.isUndefined() && !value.isNull())
            return displayText(value);
    }
    return {};
}

} // namespace

QString displayText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // This uses the same one-element array trick, so 1.5 prints via `[1.5]` as `1.5`.
        return QString::fromUtf8(QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

QJsonValue decodeBody(const HttpResponse &response)
{
    // Parameters and case are dropped, so `Application/JSON; charset=utf-8` gives
    // `application/json`. A type such as `application/problem+json` also counts as JSON.
    const auto type = response.header("content-type").split(';').first().trimmed().toLower();
    if (type == "application/json" || type.endsWith("+json")) {
        // An empty or blank JSON body decodes to an empty string, not to null.
        if (response.body.trimmed().isEmpty())
            return QString();
        QJsonParseError error;
        const auto document = QJsonDocument::fromJson(response.body, &error);
        if (error.error == QJsonParseError::NoError) {
            if (document.isObject())
                return document.object();
            if (document.isArray())
                return document.array();
        }
        // Scalars ("7", "\"ok\"") are valid JSON that QJsonDocument will not hold on its own.
        const auto wrapped = QJsonDocument::fromJson("[" + response.body + "]", &error);
        // The size check accepts a body holding exactly one value. A body like `1,2` parses to two
        // elements and falls through to plain text.
        if (error.error == QJsonParseError::NoError && wrapped.array().size() == 1)
            return wrapped.array().first();
    }
    // Other content types, and JSON that still fails to parse, come back as UTF-8 text.
    return QString::fromUtf8(response.body);
}

PostgrestException postgrestError(const HttpResponse &response, const QByteArray &method)
{
    const QString status = QString::number(response.status);
    if (const auto json = jsonObject(response.body)) {
        // A missing or null `message` uses the whole body. A missing or null `code` uses the
        // status number. Missing `details` uses the status line, and a missing `hint` prints as
        // `null`.
        const QString message
            = json->contains(QLatin1String("message")) && !json->value(QLatin1String("message")).isNull()
            ? displayText(json->value(QLatin1String("message")))
            : QString::fromUtf8(response.body);
        const QString code
            = json->value(QLatin1String("code")).isNull() || json->value(QLatin1String("code")).isUndefined()
            ? status
            : displayText(json->value(QLatin1String("code")));
        const auto detailsValue = json->value(QLatin1String("details"));
        const QString details
            = detailsValue.isNull() || detailsValue.isUndefined() ? reasonOf(response) : displayText(detailsValue);
        return PostgrestException(message, code, details, displayText(json->value(QLatin1String("hint"))));
    }
    // HEAD answers have no body; the status line is all there is.
    const QString message
        = response.body.isEmpty() || method == "HEAD" ? reasonOf(response) : QString::fromUtf8(response.body);
    return PostgrestException(message, status, reasonOf(response), QStringLiteral("null"));
}

AuthException authError(const HttpResponse &response)
{
    const QString status = QString::number(response.status);
    // A body of only white space counts as empty.
    if (response.body.trimmed().isEmpty())
        return AuthException(QStringLiteral("Received an empty response with status code %1").arg(status), status,
            QStringLiteral("null"));
    const auto json = jsonObject(response.body);
    if (!json)
        return AuthException(QString::fromUtf8(response.body), status, QStringLiteral("null"));
    // Keys are tried in this order, so `msg` takes precedence over `message`, `error_description`
    // and `error`.
    QString message = firstText(*json, {"msg", "message", "error_description", "error"});
    if (message.isEmpty())
        message = QString::fromUtf8(response.body);
    // The new error shape carries the code in "code" (a text); the legacy one in "error_code".
    QString code;
    // A code that is not a string is skipped. Without either body field, the `x-sb-error-code`
    // header is used, and failing that, the text `null`.
    if (json->value(QLatin1String("code")).isString())
        code = json->value(QLatin1String("code")).toString();
    else if (json->value(QLatin1String("error_code")).isString())
        code = json->value(QLatin1String("error_code")).toString();
    else
        code = response.header("x-sb-error-code").isEmpty() ? QStringLiteral("null")
                                                            : QString::fromUtf8(response.header("x-sb-error-code"));
    return AuthException(message, status, code);
}

StorageException storageError(const HttpResponse &response)
{
    const QString status = QString::number(response.status);
    const auto json = jsonObject(response.body);
    if (!json) {
        const QString message = response.body.isEmpty() ? reasonOf(response) : QString::fromUtf8(response.body);
        return StorageException(message, status, QStringLiteral("null"));
    }
    QString message = firstText(*json, {"message"});
    if (message.isEmpty())
        message = QString::fromUtf8(response.body);
    const auto bodyStatus = json->value(QLatin1String("statusCode"));
    // A `statusCode` in the body replaces the HTTP status. A missing `error` becomes `null`.
    return StorageException(message, bodyStatus.isUndefined() || bodyStatus.isNull() ? status : displayText(bodyStatus),
        displayText(json->value(QLatin1String("error"))));
}

FunctionException functionError(const HttpResponse &response)
{
    // The decoded value and its printed form travel together. A JSON object body, for example, is
    // printed as compact JSON.
    const auto details = decodeBody(response);
    return FunctionException(response.status, details, displayText(details), reasonOf(response));
}

} // namespace supabase::detail
