/*
 * Checks RouteMatcher::match against a fixed table: a top-level route and two parents with
 * relative child routes. For each location, the returned chain gives per level the joined route
 * template and the matched part of the location, and the deepest level carries the path
 * parameters. Rows cover parameters, trailing slashes, ignored queries and percent-decoding. Case
 * sensitivity, missing or extra segments, unknown paths and a bare "/" must each give an empty
 * chain.
 */
#include "core/router/route_matcher.h"

#include <QTest>

using namespace qmc;

namespace {

// These tests never look at a page, so every builder returns null.
QWidget *noPage(const RouteState &)
{
    return nullptr;
}

// Child paths are relative and are joined under their parent: "/student" plus "exam/:examId" gives
// "/student/exam/:examId". The same child template under two parents shows that matches do not mix
// between branches.
std::vector<Route> table()
{
    return {
        {.path = QStringLiteral("/login"), .builder = noPage},
        {.path = QStringLiteral("/admin"),
            .builder = noPage,
            .routes = {{.path = QStringLiteral("exam/:examId"), .builder = noPage},
                {.path = QStringLiteral("test-series/:id/results"), .builder = noPage}}},
        {.path = QStringLiteral("/student"),
            .builder = noPage,
            .routes = {{.path = QStringLiteral("exam/:examId"), .builder = noPage},
                {.path = QStringLiteral("grades"), .builder = noPage},
                {.path = QStringLiteral("test-series/:id/start"), .builder = noPage},
                {.path = QStringLiteral("test-series/:id/result/:attemptId"), .builder = noPage}}},
    };
}

} // namespace

class TestRouteMatcher : public QObject
{
    Q_OBJECT

private slots:
    void match_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("fullPaths");
        QTest::addColumn<QStringList>("matchedLocations");
        QTest::addColumn<QVariantMap>("parameters");

        QTest::newRow("top level") << "/login" << QStringList {"/login"} << QStringList {"/login"} << QVariantMap {};
        QTest::newRow("nested with parameter")
            << "/student/exam/42" << QStringList {"/student", "/student/exam/:examId"}
            << QStringList {"/student", "/student/exam/42"} << QVariantMap {{"examId", "42"}};
        QTest::newRow("same child under another parent")
            << "/admin/exam/7" << QStringList {"/admin", "/admin/exam/:examId"}
            << QStringList {"/admin", "/admin/exam/7"} << QVariantMap {{"examId", "7"}};
        QTest::newRow("two parameters") << "/student/test-series/s1/result/a9"
                                        << QStringList {"/student", "/student/test-series/:id/result/:attemptId"}
                                        << QStringList {"/student", "/student/test-series/s1/result/a9"}
                                        << QVariantMap {{"id", "s1"}, {"attemptId", "a9"}};
        // The trailing slash is dropped, and the matched location is "/student" without it.
        QTest::newRow("trailing slash") << "/student/" << QStringList {"/student"} << QStringList {"/student"}
                                        << QVariantMap {};
        // The query is removed before matching and is absent from the matched location.
        QTest::newRow("query ignored") << "/student/grades?from=card" << QStringList {"/student", "/student/grades"}
                                       << QStringList {"/student", "/student/grades"} << QVariantMap {};
        // The parameter is percent-decoded to "a b/c", but the matched location keeps the encoded
        // text. "%2F" does not split the segment.
        QTest::newRow("decoded parameter")
            << "/student/exam/a%20b%2Fc" << QStringList {"/student", "/student/exam/:examId"}
            << QStringList {"/student", "/student/exam/a%20b%2Fc"} << QVariantMap {{"examId", "a b/c"}};
        QTest::newRow("case-sensitive") << "/Student" << QStringList {} << QStringList {} << QVariantMap {};
        // "/student" alone would match, but the leftover "exam" fits no child, and a partial match
        // gives nothing.
        QTest::newRow("missing parameter") << "/student/exam" << QStringList {} << QStringList {} << QVariantMap {};
        QTest::newRow("extra segment") << "/login/now" << QStringList {} << QStringList {} << QVariantMap {};
        QTest::newRow("unknown") << "/nowhere" << QStringList {} << QStringList {} << QVariantMap {};
        // With no route for "/", the root matches nothing.
        QTest::newRow("root without a root route") << "/" << QStringList {} << QStringList {} << QVariantMap {};
    }
    void match()
    {
        QFETCH(QString, location);
        QFETCH(QStringList, fullPaths);
        QFETCH(QStringList, matchedLocations);
        QFETCH(QVariantMap, parameters);

        const auto routes = table();
        const auto chain = RouteMatcher(routes).match(location);
        QStringList actualPaths;
        QStringList actualLocations;
        for (const auto &level : chain) {
            actualPaths << level.fullPath;
            actualLocations << level.matchedLocation;
        }
        QCOMPARE(actualPaths, fullPaths);
        QCOMPARE(actualLocations, matchedLocations);
        // Parameters are compared only on the deepest level. The check is skipped for empty
        // chains, where the expected map is also empty.
        if (!chain.empty()) {
            QVariantMap actualParameters;
            for (auto it = chain.back().pathParameters.cbegin(); it != chain.back().pathParameters.cend(); ++it)
                actualParameters.insert(it.key(), it.value());
            QCOMPARE(actualParameters, parameters);
        }
    }
};

QTEST_GUILESS_MAIN(TestRouteMatcher)
#include "tst_route_matcher.moc"
