#pragma once

#include "engine/binary_messenger.h"
#include "engine/engine_export.h"

#include <QString>
#include <QVariant>

namespace engine {

// The answer side of one method call, handed to a method call handler. Exactly one of the three
// calls should be made; later ones are ignored. Copies share the same answer.
class QMC_ENGINE_EXPORT MethodReply
{
public:
    explicit MethodReply(BinaryReply reply);

    void success(const QVariant &value = {}) const;
    void error(const QString &code, const QString &message = {}, const QVariant &details = {}) const;
    void notImplemented() const;

private:
    BinaryReply m_reply;
};

} // namespace engine
