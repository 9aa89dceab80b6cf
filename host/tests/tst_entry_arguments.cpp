/*
 * Table-driven tests of utf8EntryArguments. Each row gives a full argv, including the program
 * name, and the list expected back. The rows cover a bare program name, kept ASCII and UTF-8 text,
 * and invalid bytes replaced by empty entries.
 */
#include "entry_arguments.h"

#include <QTest>

class TestEntryArguments : public QObject
{
    Q_OBJECT

private slots:
    void convertsEachArgument_data()
    {
        QTest::addColumn<QByteArrayList>("argv");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::newRow("program name only") << QByteArrayList {"qmc_exam_app"} << QByteArrayList {};
        // The literal is split so the escape ends before the following letters, which would
        // otherwise be read as more hex digits.
        QTest::newRow("ascii and utf-8 kept") << QByteArrayList {"qmc_exam_app", "--flag",
            "pr\xc3\xbc"
            "fung",
            ""}
                                              << QByteArrayList {"--flag",
                                                     "pr\xc3\xbc"
                                                     "fung",
                                                     ""};
        // A lone 0xff byte and a truncated two-byte lead are both invalid, and neither one affects
        // its neighbours.
        QTest::newRow("invalid utf-8 becomes empty") << QByteArrayList {"qmc_exam_app", "ok", "bad\xff", "\xc3",
            "after"} << QByteArrayList {"ok", "", "", "after"};
    }

    void convertsEachArgument()
    {
        QFETCH(QByteArrayList, argv);
        QFETCH(QByteArrayList, expected);
        // Pointers into the fetched local copies stay valid for the call; no null terminator is
        // added because the function reads only argc entries.
        std::vector<char *> pointers;
        for (QByteArray &argument : argv)
            pointers.push_back(argument.data());
        QCOMPARE(qmc::host::utf8EntryArguments(int(pointers.size()), pointers.data()), expected);
    }
};

// No QApplication is created, since decoding needs no event loop.
QTEST_APPLESS_MAIN(TestEntryArguments)
#include "tst_entry_arguments.moc"
