/*
 * Tests the value codec and the method codec directly, with no application object. Values of every
 * supported type must survive encode then decode, and doubles must be 8-byte aligned within the
 * message. Malformed or unsupported input must throw CodecError. Method calls and every kind of
 * MethodResult must round-trip, with not implemented as the empty reply.
 */
#include <engine/standard_message_codec.h>
#include <engine/standard_method_codec.h>

#include <QTest>

using engine::CodecError;
using engine::MethodCall;
using engine::MethodResult;
using engine::StandardMessageCodec;
using engine::StandardMethodCodec;

// Registering MethodResult as a metatype lets it serve as a QTest data column in envelopes_data().
Q_DECLARE_METATYPE(engine::MethodResult)

class TestStandardMethodCodec : public QObject
{
    Q_OBJECT

private slots:
    void valueRoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        // The rows cover integer limits, a value needing more than 32 bits, and strings of 0, 253,
        // 254 and 70000 bytes. They also cover non-ASCII text whose UTF-8 byte count differs from
        // its character count, bytes containing zeros, and nested containers.
        QTest::newRow("null") << QVariant();
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        QTest::newRow("int32 min") << QVariant(std::numeric_limits<int>::min());
        QTest::newRow("int64 beyond 32 bits") << QVariant(qlonglong(1) << 40);
        QTest::newRow("double") << QVariant(-2.5e300);
        QTest::newRow("empty string") << QVariant(QString(""));
        QTest::newRow("non-ascii string") << QVariant(QStringLiteral("Prüfung ✓ परीक्षा"));
        QTest::newRow("253-byte string") << QVariant(QString(253, QLatin1Char('x')));
        QTest::newRow("254-byte string") << QVariant(QString(254, QLatin1Char('x')));
        QTest::newRow("70000-byte string") << QVariant(QString(70000, QLatin1Char('y')));
        QTest::newRow("bytes with zeros") << QVariant(QByteArray("\0\1\2\xff", 4));
        QTest::newRow("nested list") << QVariant(
            QVariantList {1, QStringLiteral("a"), QVariantList {true, QVariant()}, 0.5});
        QTest::newRow("map") << QVariant(QVariantMap {{QStringLiteral("k"), 7}, {QStringLiteral("m"), QVariantMap {}}});
    }

    void valueRoundTrip()
    {
        QFETCH(QVariant, value);
        const QVariant decoded = StandardMessageCodec::decode(StandardMessageCodec::encode(value));
        QCOMPARE(decoded, value);
        // Checks that a null value stays null and a valid one stays valid, on top of plain
        // equality.
        QCOMPARE(decoded.isValid(), value.isValid());
    }

    // Doubles sit on an 8-byte boundary of the whole message, wherever the value starts.
    void doubleIsAlignedInsideComposites()
    {
        // The string pushes the first double off the 8-byte boundary, and the true between the
        // doubles does it again.
        const QVariantList list {QStringLiteral("ab"), 1.25, true, 3.5};
        const QByteArray bytes = StandardMessageCodec::encode(list);
        QCOMPARE(StandardMessageCodec::decode(bytes), QVariant(list));
        // list tag, size, string tag, size, "ab", double tag, one padding byte, the double at 8;
        // then true, the second double tag and six padding bytes before the double at 24.
        QCOMPARE(bytes.at(6), char(6));
        QCOMPARE(bytes.at(7), char(0));
        // 32 bytes: the second double fills positions 24 to 31, so nothing follows the last value.
        QCOMPARE(bytes.size(), 32);
        // The second double tag sits at 17, right after true at 16, and six padding bytes fill 18
        // to 23.
        QCOMPARE(bytes.at(17), char(6));
    }

    void malformedMessagesThrow_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Each row is named after the defect it carries; decode must throw CodecError for every
        // one, including extra bytes after a complete value.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown type") << QByteArray(1, char(99));
        QTest::newRow("truncated int32") << QByteArray("\x03\x01\x02", 3);
        QTest::newRow("string longer than message") << QByteArray("\x07\x05"
                                                                  "ab",
            4);
        QTest::newRow("trailing bytes") << QByteArray("\x01\x01", 2);
        QTest::newRow("non-string map key") << QByteArray("\x0d\x01\x03\x01\x00\x00\x00\x00", 8);
        QTest::newRow("list claims more items") << QByteArray("\x0c\x03\x01", 3);
    }

    void malformedMessagesThrow()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(CodecError, StandardMessageCodec::decode(bytes));
    }

    void unsupportedTypeThrows()
    {
        // QPoint is not among the encodable types, so encoding throws instead of writing anything.
        QVERIFY_THROWS_EXCEPTION(CodecError, StandardMessageCodec::encode(QVariant(QPoint(1, 2))));
    }

    void methodCallRoundTrip()
    {
        // A call with null arguments must come back with null arguments.
        const MethodCall call {QStringLiteral("enableScreenshotRestriction"), {}};
        QCOMPARE(StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(call)), call);
        const MethodCall withArguments {QStringLiteral("show"), QVariantMap {{QStringLiteral("id"), 4}}};
        QCOMPARE(
            StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(withArguments)), withArguments);
        // A message holding only an integer is rejected because a method call has to start with
        // the method name.
        QVERIFY_THROWS_EXCEPTION(CodecError, StandardMethodCodec::decodeMethodCall(StandardMessageCodec::encode(5)));
    }

    void envelopes_data()
    {
        QTest::addColumn<MethodResult>("result");
        QTest::newRow("success without value") << MethodResult::success();
        QTest::newRow("success with value") << MethodResult::success(QVariantList {1, 2});
        QTest::newRow("error with details")
            << MethodResult::error(QStringLiteral("E1"), QStringLiteral("went wrong"), QVariantMap {{"n", 1}});
        // A missing message is encoded as null and must decode back to a null message for equality
        // to hold.
        QTest::newRow("error without message") << MethodResult::error(QStringLiteral("E2"));
        // Not implemented round-trips through the empty byte array.
        QTest::newRow("not implemented") << MethodResult::notImplemented();
    }

    void envelopes()
    {
        QFETCH(MethodResult, result);
        QCOMPARE(StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeResult(result)), result);
    }

    void notImplementedIsTheEmptyReply()
    {
        QVERIFY(StandardMethodCodec::encodeResult(MethodResult::notImplemented()).isEmpty());
        QVERIFY(StandardMethodCodec::decodeEnvelope({}).isNotImplemented());
        // Two bytes: the success tag, then the one-byte encoding of the null value written when no
        // value is given.
        QCOMPARE(StandardMethodCodec::encodeSuccessEnvelope(), QByteArray("\x00\x00", 2));
    }

    void malformedEnvelopesThrow()
    {
        // A first byte that is neither the success nor the error tag is rejected.
        QVERIFY_THROWS_EXCEPTION(CodecError, StandardMethodCodec::decodeEnvelope(QByteArray(1, char(2))));
        QVERIFY_THROWS_EXCEPTION(
            CodecError, StandardMethodCodec::decodeEnvelope(QByteArray("\x01\x03\0\0\0\0\0\0", 8)));
        // A success tag with no value after it runs out of bytes while the value is being read.
        QVERIFY_THROWS_EXCEPTION(CodecError, StandardMethodCodec::decodeEnvelope(QByteArray("\x00", 1)));
    }
};

QTEST_APPLESS_MAIN(TestStandardMethodCodec)
#include "tst_standard_method_codec.moc"
