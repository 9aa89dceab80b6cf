/*
 * Frames method calls and their replies as byte arrays built from StandardMessageCodec values. A
 * call is two consecutive values: a string method name, then the arguments. A reply is one of
 * three forms: empty for not implemented, a success tag plus one value, or an error tag plus code,
 * message and details. Decoders move one read position through the message, reject any bytes left
 * over, and throw CodecError for malformed input.
 */
#include "engine/standard_method_codec.h"

#include "engine/standard_message_codec.h"

namespace engine {

namespace {

constexpr char SuccessTag = 0;
constexpr char ErrorTag = 1;

// Throws unless the reader consumed the whole message; for a 5-byte message read up to position 2
// it reports "3 unexpected bytes after the method call".
void expectEnd(const QByteArray &message, qsizetype position, const char *what)
{
    if (position != message.size())
        throw CodecError(QStringLiteral("%1 unexpected bytes after the %2")
                             .arg(message.size() - position)
                             .arg(QLatin1String(what))
                             .toStdString());
}

} // namespace

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall &call)
{
    QByteArray out;
    StandardMessageCodec::writeValue(out, call.method);
    StandardMessageCodec::writeValue(out, call.arguments);
    return out;
}

MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray &message)
{
    qsizetype position = 0;
    const QVariant method = StandardMessageCodec::readValue(message, position);
    // A message that holds only an encoded integer fails here, before the arguments are read.
    if (method.metaType().id() != QMetaType::QString)
        throw CodecError("a method call must start with the method name");
    // Braced initialization evaluates left to right, so the arguments are read after the name,
    // starting from the position the first read left behind.
    MethodCall call {method.toString(), StandardMessageCodec::readValue(message, position)};
    expectEnd(message, position, "method call");
    return call;
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const QVariant &value)
{
    QByteArray out(1, SuccessTag);
    StandardMessageCodec::writeValue(out, value);
    return out;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(
    const QString &code, const QString &message, const QVariant &details)
{
    QByteArray out(1, ErrorTag);
    StandardMessageCodec::writeValue(out, code);
    // A null message is written as a null value rather than an empty string, so an error without a
    // message decodes back to a null message.
    StandardMessageCodec::writeValue(out, message.isNull() ? QVariant() : QVariant(message));
    StandardMessageCodec::writeValue(out, details);
    return out;
}

QByteArray StandardMethodCodec::encodeResult(const MethodResult &result)
{
    switch (result.kind) {
    case MethodResult::Kind::Success:
        return encodeSuccessEnvelope(result.value);
    case MethodResult::Kind::Error:
        return encodeErrorEnvelope(result.code, result.message, result.details);
    // Not implemented is sent as an empty byte array, which decodeEnvelope maps back to
    // notImplemented().
    case MethodResult::Kind::NotImplemented:
        break;
    }
    return {};
}

MethodResult StandardMethodCodec::decodeEnvelope(const QByteArray &reply)
{
    if (reply.isEmpty())
        return MethodResult::notImplemented();
    qsizetype position = 1;
    if (reply.at(0) == SuccessTag) {
        QVariant value = StandardMessageCodec::readValue(reply, position);
        expectEnd(reply, position, "success envelope");
        return MethodResult::success(value);
    }
    if (reply.at(0) != ErrorTag)
        throw CodecError(QStringLiteral("unknown envelope tag %1").arg(int(quint8(reply.at(0)))).toStdString());
    const QVariant code = StandardMessageCodec::readValue(reply, position);
    const QVariant message = StandardMessageCodec::readValue(reply, position);
    const QVariant details = StandardMessageCodec::readValue(reply, position);
    // The end check runs before the type checks, so trailing bytes are reported ahead of a wrong
    // code or message type.
    expectEnd(reply, position, "error envelope");
    if (code.metaType().id() != QMetaType::QString)
        throw CodecError("an error envelope must start with a string code");
    if (message.isValid() && message.metaType().id() != QMetaType::QString)
        throw CodecError("the message of an error envelope must be a string or null");
    // A null message variant becomes a null QString through toString().
    return MethodResult::error(code.toString(), message.toString(), details);
}

} // namespace engine
