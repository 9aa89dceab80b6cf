/*
 * Tests ProviderContainer's synchronous core: lazy building and caching, watch versus read
 * dependencies, listener calls, coalesced invalidation, auto-dispose timing, family keys and
 * failures. The file-scope providers increment build counters and append to g_disposed from their
 * dispose callbacks; init resets all of these and creates a new container for each test. nextTurn
 * runs queued events once, which is when pending rebuilds and auto-dispose drops happen, so checks
 * made before and after it show which work is deferred.
 */
#include "core/state/state.h"

#include <QObject>
#include <QPointer>
#include <QTest>

using namespace qmc;

namespace {

// Shared by keptProvider and droppedProvider; each build returns the new count, so a returned
// value shows how many builds of either have run.
int g_sourceBuilds = 0;
int g_derivedBuilds = 0;
int g_readerBuilds = 0;
int g_familyBuilds = 0;
// Names appended by dispose callbacks, in the order the callbacks run.
QStringList g_disposed;

class Counter : public Notifier<int>
{
public:
    int build() override { return 0; }
    void set(int value) { setState(value); }
};

// Keep-alive source, a derived provider that watches it and one that only reads it.
const auto counterProvider = NotifierProvider<Counter>();
const auto doubledProvider = Provider<int>::autoDispose([](Ref &ref) {
    ++g_derivedBuilds;
    ref.onDispose([] { g_disposed << QStringLiteral("doubled"); });
    return ref.watch(counterProvider) * 2;
});
// Uses read instead of watch, so a change to the counter never rebuilds it.
const auto readOnceProvider = Provider<int>::autoDispose([](Ref &ref) {
    ++g_readerBuilds;
    return ref.read(counterProvider);
});
const auto keptProvider = Provider<int>([](Ref &ref) {
    ++g_sourceBuilds;
    ref.onDispose([] { g_disposed << QStringLiteral("kept"); });
    return g_sourceBuilds;
});
const auto droppedProvider = Provider<int>::autoDispose([](Ref &ref) {
    ++g_sourceBuilds;
    ref.onDispose([] { g_disposed << QStringLiteral("dropped"); });
    return g_sourceBuilds;
});
// Watches an auto-dispose provider: dropping this one must drop that one too.
const auto chainedProvider = Provider<int>::autoDispose([](Ref &ref) { return ref.watch(droppedProvider) + 100; });

struct ExamKey
{
    QString examId;
    int attempt = 0;
    bool operator==(const ExamKey &) const = default;
};
// NotHashable below has equality but no qHash and fails FamilyArgument, so this overload is what
// admits ExamKey as a family argument.
size_t qHash(const ExamKey &key, size_t seed)
{
    return qHashMulti(seed, key.examId, key.attempt);
}
struct NotHashable
{
    bool operator==(const NotHashable &) const = default;
};
static_assert(FamilyArgument<QString>);
static_assert(FamilyArgument<ExamKey>);
static_assert(!FamilyArgument<NotHashable>);

const auto titleProvider = Provider<QString>::autoDisposeFamily<ExamKey>([](Ref &, const ExamKey &key) {
    ++g_familyBuilds;
    return key.examId + QLatin1Char('#') + QString::number(key.attempt);
});

const auto failingProvider = Provider<int>::autoDispose([](Ref &) -> int { throw std::runtime_error("no profile"); });

// The forward declaration lets cycleB watch cycleA while cycleA watches cycleB, so reading either
// starts a chain of builds that ends only if the container detects the cycle.
extern const Provider<int> cycleA;
const Provider<int> cycleB = Provider<int>::autoDispose([](Ref &ref) { return ref.watch(cycleA) + 1; });
const Provider<int> cycleA = Provider<int>::autoDispose([](Ref &ref) { return ref.watch(cycleB) + 1; });

// Runs one round of queued events, which is when deferred rebuilds and auto-dispose drops take
// place.
void nextTurn()
{
    QCoreApplication::processEvents();
}

} // namespace

class TestProviderContainer : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        g_sourceBuilds = g_derivedBuilds = g_readerBuilds = g_familyBuilds = 0;
        g_disposed.clear();
        m_container = new ProviderContainer;
    }
    void cleanup() { delete m_container; }

    void readIsLazyAndCached()
    {
        QVERIFY(!m_container->contains(keptProvider));
        QCOMPARE(m_container->read(keptProvider), 1);
        QCOMPARE(m_container->read(keptProvider), 1);
        QCOMPARE(g_sourceBuilds, 1);
        // A copy of a provider is the same provider.
        const auto copy = keptProvider;
        QCOMPARE(m_container->read(copy), 1);
        QCOMPARE(g_sourceBuilds, 1);
    }

    void watchRebuildsDependentsReadDoesNot()
    {
        QList<QPair<std::optional<int>, int>> seen;
        auto subscription
            = m_container->listen(doubledProvider, [&](const std::optional<int> &previous, const int &next) {
                  seen.append({previous, next});
              });
        auto readerSubscription = m_container->listen(readOnceProvider, [](const auto &, const int &) {});
        QCOMPARE(m_container->read(doubledProvider), 0);

        // set only schedules the dependent rebuild; after nextTurn, doubledProvider has been built
        // twice and its listener got previous 0 and next 42.
        m_container->notifier(counterProvider)->set(21);
        nextTurn();
        QCOMPARE(m_container->read(doubledProvider), 42);
        QCOMPARE(g_derivedBuilds, 2);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().first, std::optional<int>(0));
        QCOMPARE(seen.first().second, 42);
        // The previous build's dispose callback ran before the rebuild.
        QCOMPARE(g_disposed, QStringList {QStringLiteral("doubled")});

        // Still 0 from its only build, because read registered no dependency on the counter.
        QCOMPARE(m_container->read(readOnceProvider), 0);
        QCOMPARE(g_readerBuilds, 1);
    }

    void listenFiresImmediatelyWithoutPrevious()
    {
        // Values the immediate call must overwrite, so the checks below prove that it ran.
        std::optional<int> previous = -1;
        int next = -1;
        auto subscription = m_container->listen(
            keptProvider,
            [&](const std::optional<int> &p, const int &n) {
                previous = p;
                next = n;
            },
            true);
        QCOMPARE(previous, std::nullopt);
        QCOMPARE(next, 1);
    }

    void equalStateNotifiesNobody()
    {
        int calls = 0;
        auto subscription = m_container->listen(counterProvider, [&](const auto &, const int &) { ++calls; });
        m_container->notifier(counterProvider)->set(5);
        // The second set has an equal value and notifies nobody, so calls stays 1.
        m_container->notifier(counterProvider)->set(5);
        QCOMPARE(calls, 1);
    }

    void invalidationsCoalesceIntoOneRebuild()
    {
        auto subscription = m_container->listen(keptProvider, [](const auto &, const int &) {});
        QCOMPARE(g_sourceBuilds, 1);
        // Three invalidations in one turn cost a single rebuild on the next turn, and a further
        // turn adds none.
        m_container->invalidate(keptProvider);
        m_container->invalidate(keptProvider);
        m_container->invalidate(keptProvider);
        QCOMPARE(g_sourceBuilds, 1);
        nextTurn();
        QCOMPARE(g_sourceBuilds, 2);
        nextTurn();
        QCOMPARE(g_sourceBuilds, 2);

        // Reading before the next turn rebuilds at once, and the pending turn does not rebuild again.
        m_container->invalidate(keptProvider);
        // Build 3 runs synchronously inside read.
        QCOMPARE(m_container->read(keptProvider), 3);
        nextTurn();
        QCOMPARE(g_sourceBuilds, 3);
    }

    void invalidatingAnUnusedProviderDoesNothing()
    {
        m_container->invalidate(keptProvider);
        nextTurn();
        QCOMPARE(g_sourceBuilds, 0);
        QVERIFY(!m_container->contains(keptProvider));
    }

    void autoDisposeDropsOneTurnAfterLastListener()
    {
        auto subscription = m_container->listen(droppedProvider, [](const auto &, const int &) {});
        nextTurn();
        QVERIFY(m_container->contains(droppedProvider));
        // close only schedules the drop; the entry and its dispose callback remain until the next
        // turn.
        subscription.close();
        QVERIFY(m_container->contains(droppedProvider));
        QVERIFY(g_disposed.isEmpty());
        nextTurn();
        QVERIFY(!m_container->contains(droppedProvider));
        QCOMPARE(g_disposed, QStringList {QStringLiteral("dropped")});
        // The next use computes afresh.
        QCOMPARE(m_container->read(droppedProvider), 2);
    }

    void autoDisposeSurvivesWhenListenedAgainInTheSameTurn()
    {
        auto first = m_container->listen(droppedProvider, [](const auto &, const int &) {});
        // Listening again within the same turn cancels the pending drop, so there is still only
        // one build.
        first.close();
        auto second = m_container->listen(droppedProvider, [](const auto &, const int &) {});
        nextTurn();
        QVERIFY(m_container->contains(droppedProvider));
        QCOMPARE(g_sourceBuilds, 1);
    }

    void readAloneDoesNotKeepAutoDisposeAlive()
    {
        QCOMPARE(m_container->read(droppedProvider), 1);
        nextTurn();
        QVERIFY(!m_container->contains(droppedProvider));
    }

    void keepAliveStaysWithoutListeners()
    {
        {
            auto subscription = m_container->listen(keptProvider, [](const auto &, const int &) {});
        }
        nextTurn();
        QVERIFY(m_container->contains(keptProvider));
        QVERIFY(g_disposed.isEmpty());
        // Deleting the container also disposes keep-alive providers.
        delete m_container;
        m_container = nullptr;
        QCOMPARE(g_disposed, QStringList {QStringLiteral("kept")});
    }

    void droppingAWatcherDropsWhatOnlyItWatched()
    {
        auto subscription = m_container->listen(chainedProvider, [](const auto &, const int &) {});
        QCOMPARE(m_container->read(chainedProvider), 101);
        subscription.close();
        nextTurn();
        QVERIFY(!m_container->contains(chainedProvider));
        QVERIFY(!m_container->contains(droppedProvider));
        QCOMPARE(g_disposed, QStringList {QStringLiteral("dropped")});
    }

    void familyMembersAreKeyedByValue()
    {
        auto a
            = m_container->listen(titleProvider(ExamKey {QStringLiteral("e1"), 1}), [](const auto &, const auto &) {});
        QCOMPARE(m_container->read(titleProvider(ExamKey {QStringLiteral("e1"), 1})), QStringLiteral("e1#1"));
        QCOMPARE(g_familyBuilds, 1);
        // Key e1/2 is only read, so at the next turn it is dropped while the listened key e1/1
        // rebuilds, making three builds in all.
        QCOMPARE(m_container->read(titleProvider(ExamKey {QStringLiteral("e1"), 2})), QStringLiteral("e1#2"));
        QCOMPARE(g_familyBuilds, 2);
        m_container->invalidate(titleProvider(ExamKey {QStringLiteral("e1"), 1}));
        nextTurn();
        QCOMPARE(g_familyBuilds, 3);
        // The unlistened member was dropped; the listened one stays.
        QVERIFY(!m_container->contains(titleProvider(ExamKey {QStringLiteral("e1"), 2})));
        QVERIFY(m_container->contains(titleProvider(ExamKey {QStringLiteral("e1"), 1})));
    }

    void ownerBoundSubscriptionEndsWithOwner()
    {
        auto *owner = new QObject;
        QList<int> seen;
        // The subscription is tied to owner and calls back at once with the current value.
        m_container->watch(owner, doubledProvider, [&](const int &value) { seen << value; });
        QCOMPARE(seen, QList<int> {0});
        m_container->notifier(counterProvider)->set(1);
        nextTurn();
        QCOMPARE(seen, (QList<int> {0, 2}));

        // Deleting the owner ends the subscription, after which doubledProvider drops and later
        // counter changes no longer reach the callback.
        delete owner;
        nextTurn();
        QVERIFY(!m_container->contains(doubledProvider));
        m_container->notifier(counterProvider)->set(2);
        nextTurn();
        QCOMPARE(seen, (QList<int> {0, 2}));
    }

    void ownerOutlivingTheContainerIsHarmless()
    {
        QObject owner;
        int calls = 0;
        // The subscription is tied to owner, which lives on the stack and outlives the container
        // deleted below; only the immediate call is expected.
        m_container->listen(
            &owner, droppedProvider, [&](const auto &, const int &) { ++calls; }, true);
        delete m_container;
        m_container = nullptr;
        QCOMPARE(calls, 1);
    }

    void aThrowingBodyFailsItsReaders()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, (void)m_container->read(failingProvider));
    }

    void aCycleFailsInsteadOfRecursingForever()
    {
        // Only std::exception is required, so the exact type thrown for a cycle is left open.
        QVERIFY_THROWS_EXCEPTION(std::exception, (void)m_container->read(cycleA));
    }

private:
    ProviderContainer *m_container = nullptr;
};

QTEST_GUILESS_MAIN(TestProviderContainer)
#include "tst_provider_container.moc"
