/*
 * Factories for the three outcomes. Fields a kind does not use stay default, and the defaulted
 * equality compares those too.
 */
#include "engine/method_result.h"

namespace engine {

MethodResult MethodResult::success(const QVariant &value)
{
    MethodResult result;
    result.kind = Kind::Success;
    result.value = value;
    return result;
}

MethodResult MethodResult::error(const QString &code, const QString &message, const QVariant &details)
{
    MethodResult result;
    result.kind = Kind::Error;
    result.code = code;
    result.message = message;
    result.details = details;
    return result;
}

MethodResult MethodResult::notImplemented()
{
    // A default MethodResult already has kind NotImplemented and empty fields.
    return {};
}

} // namespace engine
