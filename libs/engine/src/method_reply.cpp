/*
 * Each answer encodes a reply envelope and passes it to the wrapped reply function.
 * notImplemented() sends empty bytes, which decodeEnvelope() turns back into not implemented.
 */
#include "engine/method_reply.h"

#include "engine/standard_method_codec.h"

namespace engine {

MethodReply::MethodReply(BinaryReply reply) : m_reply(std::move(reply))
{ }

void MethodReply::success(const QVariant &value) const
{
    m_reply(StandardMethodCodec::encodeSuccessEnvelope(value));
}

void MethodReply::error(const QString &code, const QString &message, const QVariant &details) const
{
    m_reply(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
}

void MethodReply::notImplemented() const
{
    m_reply({});
}

} // namespace engine
