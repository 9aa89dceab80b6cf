/*
 * Implements the type-byte encoding described in the header. writeValue() appends one value to a
 * buffer and recurses into lists and maps. readValue() reads one value at a shared position
 * through Reader, which bounds-checks every read and throws CodecError with the offset. encode()
 * and decode() wrap them for whole messages, and decode() also rejects trailing bytes. Doubles are
 * aligned against the start of the buffer, so writer and reader agree only when both count from
 * the same message start.
 */
#include "engine/standard_message_codec.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace engine {

namespace {

enum Type : quint8 {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    Float64 = 6,
    String = 7,
    Bytes = 8,
    List = 12,
    Map = 13,
};

template<typename T>
void appendLittleEndian(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// The counterpart of Reader::size(). For 300 it writes 254 then 2C 01; for 70000 it writes 255
// then four little-endian bytes.
void writeSize(QByteArray &out, qsizetype size)
{
    if (size < 254) {
        out.append(char(size));
    } else if (size <= 0xffff) {
        out.append(char(254));
        appendLittleEndian<quint16>(out, quint16(size));
    } else {
        out.append(char(255));
        appendLittleEndian<quint32>(out, quint32(size));
    }
}

// Pads with zero bytes up to a multiple of alignment, counted from the start of out and not from
// the start of the value.
void align(QByteArray &out, int alignment)
{
    while (out.size() % alignment != 0)
        out.append('\0');
}

class Reader
{
public:
    // Holds a reference to the caller's position, so every read advances the same counter,
    // including the reads of nested readValue() calls.
    Reader(const QByteArray &in, qsizetype &position) : m_in(in), m_position(position) { }

    const char *take(qsizetype count, const char *what)
    {
        // Reading past the end throws instead of returning partial data.
        if (count < 0 || m_in.size() - m_position < count)
            throw CodecError(QStringLiteral("message truncated while reading %1 at offset %2")
                                 .arg(QLatin1String(what))
                                 .arg(m_position)
                                 .toStdString());
        const char *data = m_in.constData() + m_position;
        m_position += count;
        return data;
    }

    template<typename T>
    T number(const char *what)
    {
        return qFromLittleEndian<T>(take(sizeof(T), what));
    }

    qsizetype size()
    {
        const quint8 first = number<quint8>("a size");
        if (first < 254)
            return first;
        if (first == 254)
            return number<quint16>("a size");
        return qsizetype(number<quint32>("a size"));
    }

    void align(int alignment)
    {
        // With the position at 1 after a type byte, (8 - 1) % 8 gives 7 padding bytes; at position
        // 8 it gives 0.
        const qsizetype padding = (alignment - m_position % alignment) % alignment;
        take(padding, "alignment padding");
    }

    qsizetype position() const { return m_position; }

private:
    const QByteArray &m_in;
    qsizetype &m_position;
};

void writeInteger(QByteArray &out, qint64 value)
{
    // For example, 2147483647 fits and takes 5 bytes, while 2147483648 goes out as type 4 in 9
    // bytes.
    if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()) {
        out.append(char(Int32));
        appendLittleEndian<qint32>(out, qint32(value));
    } else {
        out.append(char(Int64));
        appendLittleEndian<qint64>(out, value);
    }
}

} // namespace

void StandardMessageCodec::writeValue(QByteArray &out, const QVariant &value)
{
    if (!value.isValid()) {
        out.append(char(Null));
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        out.append(char(value.toBool() ? True : False));
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        writeInteger(out, value.toLongLong());
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong unsignedValue = value.toULongLong();
        // Values above the qint64 maximum have no encoding and throw.
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
            throw CodecError("unsigned integer too large for a 64-bit signed value");
        writeInteger(out, qint64(unsignedValue));
        return;
    }
    case QMetaType::Double:
    // A float is widened to double, so it decodes as a double.
    case QMetaType::Float: {
        out.append(char(Float64));
        // The payload starts on an 8-byte boundary after the type byte. A double sent as a whole
        // message is 1 type byte, 7 padding bytes and 8 value bytes.
        align(out, 8);
        const double number = value.toDouble();
        quint64 bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        appendLittleEndian<quint64>(out, bits);
        return;
    }
    case QMetaType::QString: {
        const QByteArray utf8 = value.toString().toUtf8();
        out.append(char(String));
        writeSize(out, utf8.size());
        out.append(utf8);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        out.append(char(Bytes));
        writeSize(out, bytes.size());
        out.append(bytes);
        return;
    }
    case QMetaType::QVariantList:
    // A QStringList is written as a list of strings and decodes as a QVariantList.
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        out.append(char(List));
        writeSize(out, list.size());
        for (const QVariant &item : list)
            writeValue(out, item);
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        out.append(char(Map));
        writeSize(out, map.size());
        // QVariantMap iterates in key order, so equal maps encode to equal bytes.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            writeValue(out, it.key());
            writeValue(out, it.value());
        }
        return;
    }
    // A null pointer value encodes the same way as an invalid QVariant.
    case QMetaType::Nullptr:
        out.append(char(Null));
        return;
    default:
        throw CodecError(QStringLiteral("cannot encode a value of type %1")
                             .arg(QLatin1String(value.metaType().name()))
                             .toStdString());
    }
}

QVariant StandardMessageCodec::readValue(const QByteArray &in, qsizetype &position)
{
    Reader reader(in, position);
    // Recorded before the type byte is consumed, so the error message points at that byte.
    const qsizetype typeOffset = reader.position();
    const quint8 type = reader.number<quint8>("a type byte");
    switch (type) {
    case Null:
        return {};
    case True:
        return true;
    case False:
        return false;
    case Int32:
        // Type 3 decodes to int and type 4 to qlonglong, whatever type was encoded.
        return int(reader.number<qint32>("a 32-bit integer"));
    case Int64:
        return qlonglong(reader.number<qint64>("a 64-bit integer"));
    case Float64: {
        reader.align(8);
        const quint64 bits = reader.number<quint64>("a double");
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        return number;
    }
    case String: {
        const qsizetype size = reader.size();
        return QString::fromUtf8(reader.take(size, "a string"), size);
    }
    case Bytes: {
        const qsizetype size = reader.size();
        return QByteArray(reader.take(size, "bytes"), size);
    }
    case List: {
        const qsizetype size = reader.size();
        QVariantList list;
        // Items are read through the same position, so each item starts where the previous one
        // ended.
        for (qsizetype i = 0; i < size; ++i)
            list.append(readValue(in, position));
        return list;
    }
    case Map: {
        const qsizetype size = reader.size();
        QVariantMap map;
        for (qsizetype i = 0; i < size; ++i) {
            const qsizetype keyOffset = position;
            const QVariant key = readValue(in, position);
            // Keys must be strings; a repeated key keeps the value read last.
            if (key.metaType().id() != QMetaType::QString)
                throw CodecError(QStringLiteral("map key at offset %1 is not a string").arg(keyOffset).toStdString());
            map.insert(key.toString(), readValue(in, position));
        }
        return map;
    }
    default:
        // Unassigned type bytes such as 5 or 9 throw.
        throw CodecError(QStringLiteral("unknown type byte %1 at offset %2").arg(type).arg(typeOffset).toStdString());
    }
}

QByteArray StandardMessageCodec::encode(const QVariant &value)
{
    QByteArray out;
    writeValue(out, value);
    return out;
}

QVariant StandardMessageCodec::decode(const QByteArray &message)
{
    // An empty message throws while reading the type byte.
    qsizetype position = 0;
    QVariant value = readValue(message, position);
    // For example, the bytes 01 00 decode to true with one byte left over, so this throws "1
    // unexpected bytes after the value".
    if (position != message.size())
        throw CodecError(
            QStringLiteral("%1 unexpected bytes after the value").arg(message.size() - position).toStdString());
    return value;
}

} // namespace engine
