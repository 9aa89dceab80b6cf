/*
 * Runs the shared record table through table-driven checks. Every column gets rows for missing,
 * null and each wrong value, and any JsonParseError must carry and quote the expected key.
 * Hand-written cases cover where Student takes its id from, the defaults, which timestamps move to
 * local time, the forms toJson writes, round trips and equality. The local zone is pinned to
 * +05:30 so the expected local times are fixed.
 */
#include "core/json/json_parse_error.h"
#include "records/record_kinds.h"

#include <QTest>

#include <ctime>

using namespace qmc;
using namespace qmc::test;

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    // Same zone as the date tests, so an instant of 08:00 UTC reads as 13:30 local.
    void initTestCase()
    {
        qputenv("TZ", "Asia/Kolkata");
        tzset();
    }

    // Every column of every record: a missing or null required column and a value of the
    // wrong type fail with the key named; a missing or null optional column is accepted.
    void columnRules_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("failingKey");

        // Row names take the form "<record> <key> missing", "<record> <key> null" and "<record>
        // <key> given <label>".
        for (auto it = recordKinds().cbegin(); it != recordKinds().cend(); ++it) {
            const RecordKind &kind = it.value();
            for (const auto &[key, field] : kind.fields) {
                // Student takes its id from "auth_user_id" first; with both absent "id" is the one named.
                QJsonObject missing = kind.validRow;
                missing.remove(key);
                QJsonObject null = kind.validRow;
                null.insert(key, QJsonValue::Null);
                // An empty expected key means the row must parse without error.
                const QString expected = isRequired(field) ? key : QString();
                QTest::addRow("%s %s missing", qPrintable(it.key()), qPrintable(key))
                    << it.key() << missing << expected;
                QTest::addRow("%s %s null", qPrintable(it.key()), qPrintable(key)) << it.key() << null << expected;
                // Wrong-type values always expect the key, even for optional columns: a value that
                // is present must have the right type.
                for (const auto &[label, value] : wrongValues(field)) {
                    QJsonObject wrong = kind.validRow;
                    wrong.insert(key, value);
                    QTest::addRow("%s %s given %s", qPrintable(it.key()), qPrintable(key), label)
                        << it.key() << wrong << key;
                }
            }
        }
        // auth_user_id is not in Student's field list, so its cases are added by hand.
        const QJsonObject student = recordKinds()["Student"].validRow;
        QJsonObject numericAuthId = student;
        numericAuthId.insert("auth_user_id", 42);
        QTest::newRow("Student auth_user_id given number") << "Student" << numericAuthId << "auth_user_id";
        QJsonObject nullAuthIdNoId = student;
        nullAuthIdNoId.remove("id");
        // A null auth_user_id counts as absent, so the missing id is the column reported.
        nullAuthIdNoId.insert("auth_user_id", QJsonValue::Null);
        QTest::newRow("Student null auth_user_id falls back to missing id") << "Student" << nullAuthIdNoId << "id";
        QJsonObject authIdWithoutId = student;
        authIdWithoutId.remove("id");
        // A text auth_user_id alone supplies the id, so this row must parse.
        authIdWithoutId.insert("auth_user_id", "u9");
        QTest::newRow("Student auth_user_id alone is enough") << "Student" << authIdWithoutId << QString();
    }

    // parseAndWrite runs both fromJson and toJson, so an exception thrown while writing would also
    // be caught. Only JsonParseError is caught; any other exception escapes and fails the test.
    void columnRules()
    {
        QFETCH(QString, record);
        QFETCH(QJsonObject, row);
        QFETCH(QString, failingKey);

        try {
            (void)recordKinds()[record].parseAndWrite(row);
            if (!failingKey.isEmpty())
                QFAIL(qPrintable(QStringLiteral("parsed, but \"%1\" should have failed").arg(failingKey)));
        } catch (const JsonParseError &error) {
            if (failingKey.isEmpty())
                QFAIL(error.what());
            QCOMPARE(error.key(), failingKey);
            // The message must name the key in double quotes, for example "\"email\"".
            QVERIFY2(error.message().contains(QLatin1Char('"') + failingKey + QLatin1Char('"')), error.what());
        }
    }

    // Null auth_user_id and null role are treated as absent. The flags default to false, role to
    // "student", and the missing address and dob to nullopt.
    void studentDefaultsAndId()
    {
        const Student bare = Student::fromJson(object(R"({"id":"s1","auth_user_id":null,"full_name":"A",
            "email":"a@x","phone":"+91","created_at":"2024-04-30T08:00:00Z","role":null})"));
        QCOMPARE(bare.id, QStringLiteral("s1"));
        QCOMPARE(bare.isVerified, false);
        QCOMPARE(bare.isBanned, false);
        QCOMPARE(bare.role, QStringLiteral("student"));
        QCOMPARE(bare.address, std::nullopt);
        QCOMPARE(bare.dob, std::nullopt);

        const Student linked = Student::fromJson(object(R"({"id":"row-id","auth_user_id":"auth-id","full_name":"A",
            "email":"a@x","phone":"+91","created_at":"2024-04-30T08:00:00Z"})"));
        // When both are present, auth_user_id takes priority over the row's own id.
        QCOMPARE(linked.id, QStringLiteral("auth-id"));
    }

    // Each valid row holds a non-default value, so these checks see the defaults "strict" and true
    // only because the column was removed or nulled.
    void defaultsForOtherRecords()
    {
        QJsonObject exam = recordKinds()["Exam"].validRow;
        exam.remove("security_level");
        QCOMPARE(Exam::fromJson(exam).securityLevel, QStringLiteral("strict"));

        QJsonObject banner = recordKinds()["BannerModel"].validRow;
        banner.remove("is_active");
        QVERIFY(BannerModel::fromJson(banner).isActive);

        QJsonObject material = recordKinds()["StudyMaterialModel"].validRow;
        material.insert("is_active", QJsonValue::Null);
        QVERIFY(StudyMaterialModel::fromJson(material).isActive);
    }

    // Exam start and end, test series creation and attempt submission move to local time;
    // every other time keeps the zone kind it was parsed with.
    void localConversion()
    {
        const Exam exam = Exam::fromJson(recordKinds()["Exam"].validRow);
        // 08:00 at +00:00 becomes 13:30 local, and the end, 09:00, becomes 14:30.
        QCOMPARE(exam.startDatetime.timeSpec(), Qt::LocalTime);
        QCOMPARE(exam.startDatetime.time(), QTime(13, 30));
        QCOMPARE(exam.endDatetime.time(), QTime(14, 30));
        // created_at on the same record stays UTC, so the conversion applies per field, not per
        // record.
        QCOMPARE(exam.createdAt.timeSpec(), Qt::UTC);

        QJsonObject zeroOffset = recordKinds()["Exam"].validRow;
        zeroOffset.insert("start_datetime", "2024-04-30T08:00:00.000Z");
        // "Z" and "+00:00" give the same local result.
        QCOMPARE(Exam::fromJson(zeroOffset).startDatetime, exam.startDatetime);

        QCOMPARE(TestSeries::fromJson(recordKinds()["TestSeries"].validRow).createdAt.timeSpec(), Qt::LocalTime);
        const TestAttempt attempt = TestAttempt::fromJson(recordKinds()["TestAttempt"].validRow);
        QCOMPARE(attempt.submittedAt.timeSpec(), Qt::LocalTime);
        // ".123456" keeps 123 ms after the move to local time.
        QCOMPARE(attempt.submittedAt.time(), QTime(13, 30, 0, 123));

        const NotificationModel notification = NotificationModel::fromJson(recordKinds()["NotificationModel"].validRow);
        QCOMPARE(notification.createdAt.timeSpec(), Qt::LocalTime);
        // The notification text has no zone, so it is already local and stays at 13:30.
        QCOMPARE(notification.createdAt.time(), QTime(13, 30));
        QCOMPARE(BannerModel::fromJson(recordKinds()["BannerModel"].validRow).createdAt.timeSpec(), Qt::UTC);
        const Student student = Student::fromJson(recordKinds()["Student"].validRow);
        QCOMPARE(student.dob->timeSpec(), Qt::LocalTime);
        // A zone-less dob at midnight stays at local midnight.
        QCOMPARE(student.dob->time(), QTime(0, 0));
    }

    void writtenForms()
    {
        const QJsonObject exam = Exam::fromJson(recordKinds()["Exam"].validRow).toJson();
        // Local times are written without a suffix, and UTC times keep their Z, with ".25" widened
        // to ".250".
        QCOMPARE(exam.value("start_datetime").toString(), QStringLiteral("2024-04-30T13:30:00.000"));
        QCOMPARE(exam.value("created_at").toString(), QStringLiteral("2024-04-29T10:00:00.250Z"));

        QJsonObject bareStudent = recordKinds()["Student"].validRow;
        for (const char *key : {"address", "pincode", "dob"})
            bareStudent.remove(key);
        const QJsonObject student = Student::fromJson(bareStudent).toJson();
        // QJsonObject::keys is sorted. The list shows created_at is not written, while the removed
        // optional columns still appear.
        QCOMPARE(student.keys(),
            (QStringList {
                "address", "dob", "email", "full_name", "id", "is_banned", "is_verified", "phone", "pincode", "role"}));
        // Absent optional values are written as JSON null rather than left out.
        QVERIFY(student.value("dob").isNull());
        QVERIFY(student.value("address").isNull());

        const QJsonObject attempt = TestAttempt::fromJson(recordKinds()["TestAttempt"].validRow).toJson();
        // The test requires score to be written as an integer, read back as a LongLong variant,
        // not as a double.
        QCOMPARE(attempt.value("score").toVariant().typeId(), QMetaType::LongLong);
        QCOMPARE(attempt.value("submitted_at").toString(), QStringLiteral("2024-04-30T13:30:00.123"));
    }

    // toJson is what fromJson reads back: parsing it again gives an equal record.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("record");
        for (const QString &name : recordKinds().keys())
            QTest::newRow(qPrintable(name)) << name;
    }

    void roundTrip()
    {
        QFETCH(QString, record);
        const RecordKind &kind = recordKinds()[record];
        const QJsonObject written = kind.parseAndWrite(kind.validRow);
        QJsonObject reread = written;
        // Student's toJson leaves out created_at, which fromJson requires as a Date, so the
        // original value is put back before reparsing.
        if (record == QLatin1String("Student")) // written without its creation time
            reread.insert("created_at", kind.validRow.value("created_at"));
        QCOMPARE(kind.parseAndWrite(reread), written);
        // Written keys must match the field list exactly, except for Student, which lacks its
        // created_at.
        QCOMPARE(QJsonObject(written).size(), kind.fields.size() - (record == QLatin1String("Student") ? 1 : 0));
    }

    void recordEquality()
    {
        const QJsonObject row = recordKinds()["TestAttempt"].validRow;
        // Two parses of one row compare equal, and changing only score from 7 to 8 makes them
        // unequal.
        QCOMPARE(TestAttempt::fromJson(row), TestAttempt::fromJson(row));
        QJsonObject other = row;
        other.insert("score", 8);
        QVERIFY(TestAttempt::fromJson(row) != TestAttempt::fromJson(other));
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
