#pragma once

#include "engine/engine_export.h"
#include "engine/method_call.h"
#include "engine/method_result.h"

#include <QByteArray>

namespace engine {

// Method calls and their replies over the standard message codec.
//
//   call              the method name (a string value) followed by the arguments (one value)
//   success envelope  the byte 0 followed by the result value (null when there is none)
//   error envelope    the byte 1 followed by the code (string), the message (string or null)
//                     and the details (any value)
//   not implemented   the empty message
class QMC_ENGINE_EXPORT StandardMethodCodec
{
public:
    static QByteArray encodeMethodCall(const MethodCall &call);
    static MethodCall decodeMethodCall(const QByteArray &message);

    static QByteArray encodeSuccessEnvelope(const QVariant &value = {});
    static QByteArray encodeErrorEnvelope(
        const QString &code, const QString &message = {}, const QVariant &details = {});
    static QByteArray encodeResult(const MethodResult &result);

    // An empty reply decodes to not implemented; a malformed one throws CodecError.
    static MethodResult decodeEnvelope(const QByteArray &reply);
};

} // namespace engine
