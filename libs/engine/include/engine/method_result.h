#pragma once

#include "engine/engine_export.h"

#include <QString>
#include <QVariant>

namespace engine {

// The outcome of a method call as the caller sees it.
//   Success         the handler answered with an optional value (`value`, invalid when none);
//   Error           the handler failed with `code`, `message` and optional `details`;
//   NotImplemented  nobody handles the method (an empty reply on the wire).
struct QMC_ENGINE_EXPORT MethodResult
{
    enum class Kind { Success, Error, NotImplemented };

    Kind kind = Kind::NotImplemented;
    QVariant value;
    QString code;
    QString message;
    QVariant details;

    static MethodResult success(const QVariant &value = {});
    static MethodResult error(const QString &code, const QString &message = {}, const QVariant &details = {});
    static MethodResult notImplemented();

    bool isSuccess() const { return kind == Kind::Success; }
    bool isError() const { return kind == Kind::Error; }
    bool isNotImplemented() const { return kind == Kind::NotImplemented; }

    bool operator==(const MethodResult &) const = default;
};

} // namespace engine
