/*
 * Tests iso::parseDateTime and iso::formatDateTime under a fixed local zone of +05:30. Parsing
 * rows check two things: that text with a zone or offset comes back as UTC and zone-less text as
 * local time, and that the instant, compared in UTC at millisecond precision, is right. Malformed
 * text must give nullopt. Formatting rows check three-digit milliseconds and a trailing Z for UTC,
 * and a final test checks that each kind survives a parse followed by a format.
 */
#include "core/json/iso_date_time.h"

#include <QTest>

#include <ctime>

using namespace qmc;

class TestIsoDateTime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A zone with a half-hour offset and no daylight saving makes every wrong or missing
        // conversion visible, whatever zone the machine runs in.
        qputenv("TZ", "Asia/Kolkata");
        // tzset makes the C library's local-time functions re-read TZ before any test converts a
        // time.
        tzset();
    }

    void parsesBackendForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<QString>("expectedUtc");

        // A one-digit fraction means 500 ms and is written out as three digits.
        QTest::newRow("postgres fraction trimmed")
            << "2024-04-30T08:00:00.5+00:00" << true << "2024-04-30T08:00:00.500";
        // Only millisecond precision is kept: ".123456" comes out as 123 ms.
        QTest::newRow("microseconds") << "2024-04-30T08:00:00.123456+00:00" << true << "2024-04-30T08:00:00.123";
        QTest::newRow("Z with millis") << "2024-04-30T08:00:00.000Z" << true << "2024-04-30T08:00:00.000";
        QTest::newRow("hour-only offset") << "2024-04-30T08:00:00+00" << true << "2024-04-30T08:00:00.000";
        // 13:30 at +05:30, minus 5 h 30 min, is 08:00 UTC.
        QTest::newRow("positive offset") << "2024-04-30T13:30:00+05:30" << true << "2024-04-30T08:00:00.000";
        // 03:00 at -05:00, plus 5 h, is 08:00 UTC. The offset may also be written without a colon.
        QTest::newRow("negative offset, no colon") << "2024-04-30T03:00:00-0500" << true << "2024-04-30T08:00:00.000";
        // 01:00 at +05:00 on May 1 is 20:00 UTC on April 30, so the date changes too.
        QTest::newRow("offset crosses midnight") << "2024-05-01T01:00:00+05:00" << true << "2024-04-30T20:00:00.000";
        QTest::newRow("space separator") << "2024-04-30 08:00:00+00:00" << true << "2024-04-30T08:00:00.000";
        // Without a zone the text is local wall-clock time: 13:30 in Kolkata is 08:00 UTC.
        QTest::newRow("local") << "2024-04-30T13:30:00.250" << false << "2024-04-30T08:00:00.250";
        // A bare date is local midnight. Midnight minus 5 h 30 min is 18:30 UTC on the day before.
        QTest::newRow("local date only") << "2024-04-30" << false << "2024-04-29T18:30:00.000";
    }

    void parsesBackendForms()
    {
        QFETCH(QString, text);
        QFETCH(bool, utc);
        QFETCH(QString, expectedUtc);

        const std::optional<QDateTime> parsed = iso::parseDateTime(text);
        QVERIFY(parsed.has_value());
        // An offset in the text always yields UTC, whatever its value, while zone-less text yields
        // LocalTime.
        QCOMPARE(parsed->timeSpec(), utc ? Qt::UTC : Qt::LocalTime);
        // Comparing in UTC checks the instant itself, apart from which kind the value has.
        QCOMPARE(parsed->toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), expectedUtc);
    }

    void rejectsMalformed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "yesterday";
        QTest::newRow("impossible day") << "2024-02-30T08:00:00";
        QTest::newRow("impossible hour") << "2024-04-30T25:00:00Z";
        // Each field must have its full width of digits.
        QTest::newRow("short month") << "2024-4-30T08:00:00Z";
        QTest::newRow("trailing text") << "2024-04-30T08:00:00Zjunk";
        // The whole text must be consumed, so even a single trailing space fails.
        QTest::newRow("trailing space") << "2024-04-30T08:00:00Z ";
        // A one-digit hour offset is rejected; the forms accepted above are +00, +00:00 and -0500.
        QTest::newRow("bad offset") << "2024-04-30T08:00:00+5";
    }

    void rejectsMalformed()
    {
        QFETCH(QString, text);
        QVERIFY(!iso::parseDateTime(text).has_value());
    }

    void formatsWithMillisecondsAndZone_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("expected");

        const QDate day(2024, 4, 30);
        // Local values get no suffix, and 5 ms is padded to ".005".
        QTest::newRow("local has no suffix")
            << QDateTime(day, QTime(13, 30, 0, 5), Qt::LocalTime) << "2024-04-30T13:30:00.005";
        QTest::newRow("utc ends in Z") << QDateTime(day, QTime(8, 0), Qt::UTC) << "2024-04-30T08:00:00.000Z";
        // 19800 s is 5 h 30 min, so 13:30 at that offset is written as 08:00 UTC with a Z. A fixed
        // offset is not kept in the output.
        QTest::newRow("offset written as utc")
            << QDateTime(day, QTime(13, 30), Qt::OffsetFromUTC, 19800) << "2024-04-30T08:00:00.000Z";
    }

    void formatsWithMillisecondsAndZone()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, expected);
        QCOMPARE(iso::formatDateTime(value), expected);
    }

    // One UTC text and one local text. Each must come back identical, keeping both its
    // milliseconds and its kind.
    void roundTripKeepsInstantAndKind()
    {
        for (const QString &text :
            {QStringLiteral("2024-04-30T08:00:00.125Z"), QStringLiteral("2024-04-30T08:00:00.125")}) {
            const std::optional<QDateTime> parsed = iso::parseDateTime(text);
            QVERIFY(parsed.has_value());
            QCOMPARE(iso::formatDateTime(*parsed), text);
        }
    }
};

QTEST_GUILESS_MAIN(TestIsoDateTime)
#include "tst_iso_date_time.moc"
