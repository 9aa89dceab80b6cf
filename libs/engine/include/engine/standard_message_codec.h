#pragma once

#include "engine/engine_export.h"

#include <QByteArray>
#include <QVariant>

#include <stdexcept>

namespace engine {

// Thrown when a message cannot be encoded (a value of an unsupported type) or decoded
// (truncated or malformed bytes). The text names what was wrong and where.
class QMC_ENGINE_EXPORT CodecError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The engine's standard binary encoding of structured values.
//
// Every value is one type byte followed by its payload; multi-byte numbers are little-endian.
//
//   type  value                    payload
//   0     null (invalid QVariant)  -
//   1     true                     -
//   2     false                    -
//   3     32-bit integer           4 bytes
//   4     64-bit integer           8 bytes
//   6     double                   padding to a multiple of 8 from the message start, 8 bytes
//   7     string (QString)         size, UTF-8 bytes
//   8     bytes (QByteArray)       size, bytes
//   12    list (QVariantList)      size, values
//   13    map (QVariantMap)        size, key/value pairs (keys are strings)
//
// A size below 254 is one byte; up to 0xFFFF it is the byte 254 and two bytes; above that the
// byte 255 and four bytes. Integers that fit in 32 bits are written as type 3, others as 4;
// both decode to qint64-compatible QVariants (int or qlonglong).
class QMC_ENGINE_EXPORT StandardMessageCodec
{
public:
    // Encodes one value as a whole message.
    static QByteArray encode(const QVariant &value);
    // Decodes a whole message holding exactly one value; trailing bytes are an error.
    static QVariant decode(const QByteArray &message);

    // Building blocks for composite messages such as method calls and their envelopes.
    static void writeValue(QByteArray &out, const QVariant &value);
    static QVariant readValue(const QByteArray &in, qsizetype &position);
};

} // namespace engine
