/*
 * Exercises the asynchronous providers: future providers whose body returns a coroutine task,
 * stream providers fed through a StreamSink, and notifier providers whose object changes state
 * through setState. Each test gets a fresh ProviderContainer and Feed from init. The file-level
 * globals (the script, the build and subscription counters, the last sink) let tests steer the
 * provider bodies and observe them. Results that depend on timing are awaited with QTRY_* macros,
 * which spin the event loop until the coroutines resume. AsyncValue is checked in its loading,
 * data and error states, including keeping the previous value across a reload or an error.
 */
#include "core/state/state.h"

#include <QObject>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <variant>

using namespace qmc;
using namespace std::chrono_literals;

namespace {

// What the next build of `scriptedProvider` does: the value to return (or error to raise) and
// how long it takes. Builds pop from the front.
struct Step
{
    // Holds either the value the build returns or the text it throws as std::runtime_error; a bare
    // Step {7} picks the int alternative.
    std::variant<int, QString> outcome;
    // Zero skips the sleep, so the build finishes without suspending and tests can read the result
    // right after listen.
    std::chrono::milliseconds delay = 0ms;
};
// Consumed front to back by scriptedProvider; once it is empty, every further build returns 0.
QList<Step> g_script;
// Counts builds of scriptedProvider, including builds whose result is later dropped.
int g_builds = 0;

// Runs one scripted step: sleeps only when a delay is set, then throws the error text or returns
// the value.
QCoro::Task<int> runStep(Step step)
{
    if (step.delay > 0ms)
        co_await QCoro::sleepFor(step.delay);
    if (const auto *error = std::get_if<QString>(&step.outcome))
        throw std::runtime_error(error->toStdString());
    co_return std::get<int>(step.outcome);
}

// Each build takes the next Step, so the order of invalidations decides which outcome each build
// sees; e.g. the script {1, 2 after 100ms} gives 1 on the first build and 2 on the first rebuild.
const auto scriptedProvider = FutureProvider<int>::autoDispose([](Ref &) -> QCoro::Task<int> {
    ++g_builds;
    return runStep(g_script.isEmpty() ? Step {0} : g_script.takeFirst());
});

const auto squareProvider
    = FutureProvider<int>::autoDisposeFamily<int>([](Ref &, const int &value) -> QCoro::Task<int> {
          // Each member sleeps 1ms, then returns the square of its own argument; e.g. member 4
          // yields 16.
          return runStep(Step {value * value, 1ms});
      });

// A source of events the stream provider subscribes to.
class Feed : public QObject
{
    Q_OBJECT
signals:
    void item(int value);
    void failed(const QString &error);
};
// Created and deleted around each test by init and cleanup; feedProvider connects to it, so it
// must exist before any build of that provider.
Feed *g_feed = nullptr;
int g_feedSubscriptions = 0;
// Copy of the sink handed to the most recent build, kept so a test can push into or inspect it
// after a rebuild has replaced that build.
std::optional<StreamSink<int>> g_lastSink;

// Each build counts one subscription, forwards Feed signals into its sink and registers a dispose
// callback that undoes both, so the counter shows how many builds are still live.
const auto feedProvider = StreamProvider<int>::autoDispose([](Ref &ref, StreamSink<int> sink) {
    ++g_feedSubscriptions;
    g_lastSink = sink;
    auto item = QObject::connect(g_feed, &Feed::item, g_feed, [sink](int value) { sink.add(value); });
    auto failed = QObject::connect(g_feed, &Feed::failed, g_feed, [sink](const QString &e) { sink.addError(e); });
    // Captures this build's connection handles by value, so the callback disconnects exactly the
    // slots this build made.
    ref.onDispose([item, failed] {
        --g_feedSubscriptions;
        QObject::disconnect(item);
        QObject::disconnect(failed);
    });
});

// Stream body that suspends once, then throws before adding anything to its sink; the test expects
// the thrown text to become the provider's error.
QCoro::Task<void> failBeforeSubscribing(Ref &, StreamSink<int>)
{
    co_await QCoro::sleepFor(1ms);
    throw std::runtime_error("realtime unavailable");
}
const auto brokenFeedProvider = StreamProvider<int>::autoDispose(failBeforeSubscribing);

class Profile : public AsyncNotifier<QString>
{
public:
    // Until loadName's 1ms sleep ends, the provider reads as loading.
    QCoro::Task<QString> build() override { co_return co_await loadName(); }

    QCoro::Task<void> rename(QString name)
    {
        // Keeps a strong reference to the notifier for the whole coroutine, so the object stays
        // alive while store is pending even if its provider is disposed meanwhile.
        const auto self = shared_from_this();
        // Publishes loading before the first suspension, which the test observes right after
        // calling rename.
        setState(AsyncValue<QString>::loading());
        // guard turns an exception thrown by store into an error state instead of letting it
        // escape rename; with an empty name the test expects the error text while the earlier
        // value is still readable.
        setState(co_await AsyncValue<QString>::guard(store(std::move(name))));
    }

private:
    static QCoro::Task<QString> loadName()
    {
        co_await QCoro::sleepFor(1ms);
        co_return QStringLiteral("Asha");
    }
    static QCoro::Task<QString> store(QString name)
    {
        co_await QCoro::sleepFor(1ms);
        if (name.isEmpty())
            throw std::runtime_error("Exception: name is required");
        co_return name;
    }
};
const auto profileProvider = AsyncNotifierProvider<Profile>::autoDispose();

class Tab : public Notifier<int>
{
public:
    int build() override { return 0; }
    void select(int index) { setState(index); }
};
const auto tabProvider = NotifierProvider<Tab>::autoDispose();
// Watches tabProvider, so a listener here keeps tabProvider alive and this provider follows every
// state change of the tab.
const auto tabRebuildProvider = Provider<int>::autoDispose([](Ref &ref) { return ref.watch(tabProvider); });

// Members of notifier and stream families, each made from its own argument.
class Scaled : public Notifier<int>
{
public:
    explicit Scaled(int factor) : m_factor(factor) { }
    int build() override { return m_factor; }
    // Multiplies the current state by the factor; e.g. factor 3 starting from state 3 gives 9.
    void bump() { setState(state() * m_factor); }

private:
    int m_factor = 1;
};
// The factory receives the family argument and creates one Scaled per distinct factor.
const auto scaledProvider = NotifierProvider<Scaled>::autoDisposeFamily<int>(
    [](const int &factor) { return std::make_shared<Scaled>(factor); });
// Non-family provider with a fixed factor of 3, used to show it stays separate from the family
// member with the same factor.
const auto tripledProvider = NotifierProvider<Scaled>([] { return std::make_shared<Scaled>(3); });

class Greeting : public AsyncNotifier<QString>
{
public:
    explicit Greeting(QString name) : m_name(std::move(name)) { }
    QCoro::Task<QString> build() override
    {
        co_await QCoro::sleepFor(1ms);
        co_return QStringLiteral("Hello ") + m_name;
    }

private:
    QString m_name;
};
const auto greetingProvider = AsyncNotifierProvider<Greeting>::autoDisposeFamily<QString>(
    [](const QString &name) { return std::make_shared<Greeting>(name); });

// Adds its start argument once and synchronously, so a read right after listen already holds that
// value.
const auto countdownProvider = StreamProvider<int>::autoDisposeFamily<int>(
    [](Ref &, const int &start, StreamSink<int> sink) { sink.add(start); });

} // namespace

class TestAsyncProviders : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test: resets the globals and creates a new feed and container, so no
    // provider state carries over from the previous test.
    void init()
    {
        g_script.clear();
        g_builds = 0;
        g_feedSubscriptions = 0;
        g_lastSink.reset();
        g_feed = new Feed;
        m_container = new ProviderContainer;
    }
    void cleanup()
    {
        // The container goes first, so its providers' dispose callbacks run while g_feed still
        // exists.
        delete m_container;
        delete g_feed;
    }

    void futureGoesFromLoadingToData()
    {
        // The 5ms delay keeps the first read in the loading state.
        g_script = {Step {7, 5ms}};
        // The subscription keeps the auto-dispose provider alive across the wait.
        auto subscription = m_container->listen(scriptedProvider, [](const auto &, const auto &) {});
        QVERIFY(m_container->read(scriptedProvider).isLoading());
        QVERIFY(!m_container->read(scriptedProvider).hasValue());
        QTRY_COMPARE(m_container->read(scriptedProvider).value(), std::optional<int>(7));
        QVERIFY(!m_container->read(scriptedProvider).isLoading());
    }

    void futureFailureBecomesErrorText()
    {
        // With no delay, the error is already set when read runs right after listen.
        g_script = {Step {QStringLiteral("PostgrestException(message: boom)")}};
        auto subscription = m_container->listen(scriptedProvider, [](const auto &, const auto &) {});
        const auto state = m_container->read(scriptedProvider);
        QVERIFY(state.hasError());
        QCOMPARE(state.error(), QStringLiteral("PostgrestException(message: boom)"));
        QVERIFY(!state.hasValue());
        // Besides the text, the state also keeps the thrown exception itself.
        QVERIFY(state.exception());
    }

    void previousDataSurvivesReloadAndError()
    {
        // Slow enough that the loading state is seen before the next one replaces it.
        g_script = {Step {1}, Step {2, 100ms}, Step {QStringLiteral("offline"), 100ms}};
        QList<AsyncValue<int>> seen;
        auto subscription
            = m_container->listen(scriptedProvider, [&](const auto &, const AsyncValue<int> &next) { seen << next; });
        // The first step has no delay, so data 1 is present right after listen without the
        // listener being called; seen stays empty until the reload.
        QCOMPARE(m_container->read(scriptedProvider).value(), std::optional<int>(1));

        m_container->invalidate(scriptedProvider);
        QTRY_COMPARE(seen.size(), 1);
        QVERIFY(seen.last().isLoading());
        QCOMPARE(seen.last().value(), std::optional<int>(1));
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen.last(), AsyncValue<int>::data(2));

        // This reload adds two entries, loading and then the error, so the size goes from 2 to 4;
        // the error still carries 2 as its value.
        m_container->invalidate(scriptedProvider);
        QTRY_COMPARE(seen.size(), 4);
        QVERIFY(seen.last().hasError());
        QCOMPARE(seen.last().error(), QStringLiteral("offline"));
        QCOMPARE(seen.last().value(), std::optional<int>(2));
    }

    void lateResultOfASupersededBuildIsDropped()
    {
        // The first build is still running when the second one finishes.
        g_script = {Step {1, 300ms}, Step {2, 1ms}};
        auto subscription = m_container->listen(scriptedProvider, [](const auto &, const auto &) {});
        m_container->invalidate(scriptedProvider);
        QTRY_COMPARE(m_container->read(scriptedProvider).value(), std::optional<int>(2));
        // Waits past the first build's 300ms, so its late result has had time to arrive.
        QTest::qWait(400);
        // Exactly two builds: the superseded one ran to completion, but its result 1 was
        // discarded.
        QCOMPARE(g_builds, 2);
        QCOMPARE(m_container->read(scriptedProvider), AsyncValue<int>::data(2));
    }

    void resultAfterDisposalIsDropped()
    {
        g_script = {Step {1, 20ms}};
        {
            // The subscription ends at once, so the provider is dropped while its 20ms build is
            // pending; the 50ms wait below checks that the late result does not bring the entry
            // back.
            auto subscription = m_container->listen(scriptedProvider, [](const auto &, const auto &) {});
        }
        QTRY_VERIFY(!m_container->contains(scriptedProvider));
        QTest::qWait(50);
        QVERIFY(!m_container->contains(scriptedProvider));
    }

    void futureFamilyPassesItsArgument()
    {
        auto three = m_container->listen(squareProvider(3), [](const auto &, const auto &) {});
        auto four = m_container->listen(squareProvider(4), [](const auto &, const auto &) {});
        QTRY_COMPARE(m_container->read(squareProvider(3)).value(), std::optional<int>(9));
        QTRY_COMPARE(m_container->read(squareProvider(4)).value(), std::optional<int>(16));
    }

    void streamDeliversEventsAndErrors()
    {
        QList<AsyncValue<int>> seen;
        // The trailing true fires the listener at once, so the first entry is the initial loading
        // state.
        auto subscription = m_container->listen(
            feedProvider, [&](const auto &, const AsyncValue<int> &next) { seen << next; }, true);
        QCOMPARE(seen, QList<AsyncValue<int>> {AsyncValue<int>::loading()});
        emit g_feed->item(1);
        emit g_feed->item(2);
        emit g_feed->failed(QStringLiteral("channel closed"));
        // Four entries: loading, data 1, data 2 and the error, which keeps 2 as its value.
        QCOMPARE(seen.size(), 4);
        QCOMPARE(seen.at(2), AsyncValue<int>::data(2));
        QVERIFY(seen.at(3).hasError());
        QCOMPARE(seen.at(3).error(), QStringLiteral("channel closed"));
        QCOMPARE(seen.at(3).value(), std::optional<int>(2));
    }

    void streamRebuildClosesTheOldSubscription()
    {
        auto subscription = m_container->listen(feedProvider, [](const auto &, const auto &) {});
        emit g_feed->item(1);
        // Copy of the first build's sink, taken before invalidate replaces g_lastSink.
        const StreamSink<int> oldSink = *g_lastSink;
        m_container->invalidate(feedProvider);
        QTRY_VERIFY(oldSink.isClosed());
        // One live subscription: the old build's dispose callback decremented the counter and the
        // rebuild incremented it again.
        QCOMPARE(g_feedSubscriptions, 1);
        // Reloading keeps the last value; a late event through the old sink changes nothing.
        QCOMPARE(m_container->read(feedProvider).value(), std::optional<int>(1));
        oldSink.add(99);
        QCOMPARE(m_container->read(feedProvider).value(), std::optional<int>(1));
        emit g_feed->item(3);
        QCOMPARE(m_container->read(feedProvider), AsyncValue<int>::data(3));

        // Closing the last listener lets the auto-dispose provider drop, which runs the dispose
        // callback and brings the counter back to 0.
        subscription.close();
        QTRY_COMPARE(g_feedSubscriptions, 0);
    }

    void streamBodyFailureBecomesError()
    {
        auto subscription = m_container->listen(brokenFeedProvider, [](const auto &, const auto &) {});
        QTRY_VERIFY(m_container->read(brokenFeedProvider).hasError());
        QCOMPARE(m_container->read(brokenFeedProvider).error(), QStringLiteral("realtime unavailable"));
    }

    void asyncNotifierBuildsAndChangesState()
    {
        auto subscription = m_container->listen(profileProvider, [](const auto &, const auto &) {});
        QVERIFY(m_container->read(profileProvider).isLoading());
        QTRY_COMPARE(m_container->read(profileProvider).value(), std::optional<QString>(QStringLiteral("Asha")));

        auto notifier = m_container->notifier(profileProvider);
        // The task is stored, and rename has already set loading before it first suspends, so the
        // check below sees loading without waiting.
        auto rename = notifier->rename(QStringLiteral("Ravi"));
        QVERIFY(m_container->read(profileProvider).isLoading());
        QTRY_COMPARE(m_container->read(profileProvider), AsyncValue<QString>::data(QStringLiteral("Ravi")));

        auto failedRename = notifier->rename(QString());
        QTRY_VERIFY(m_container->read(profileProvider).hasError());
        QCOMPARE(m_container->read(profileProvider).error(), QStringLiteral("Exception: name is required"));
        QCOMPARE(m_container->read(profileProvider).value(), std::optional<QString>(QStringLiteral("Ravi")));
    }

    void asyncNotifierMethodOutlivingItsProviderIsHarmless()
    {
        // Holds the rename task beyond the lifetime of the subscription below.
        std::optional<QCoro::Task<void>> rename;
        {
            auto subscription = m_container->listen(profileProvider, [](const auto &, const auto &) {});
            rename = m_container->notifier(profileProvider)->rename(QStringLiteral("Ravi"));
        }
        QTRY_VERIFY(!m_container->contains(profileProvider));
        // The pending rename must still finish after its provider is gone.
        QTRY_VERIFY(rename->isReady());
    }

    void notifierSurvivesRebuildButNotDisposal()
    {
        auto subscription = m_container->listen(tabRebuildProvider, [](const auto &, const auto &) {});
        const auto first = m_container->notifier(tabProvider);
        first->select(2);
        QTRY_COMPARE(m_container->read(tabRebuildProvider), 2);
        // Rebuilding runs build again, which resets the state to 0 but keeps the same Tab object;
        // only disposal replaces the object.
        m_container->invalidate(tabProvider);
        // Lets the event loop run so the deferred rebuild takes place.
        QTest::qWait(1);
        QCOMPARE(m_container->notifier(tabProvider), first);
        QCOMPARE(m_container->read(tabProvider), 0);

        subscription.close();
        QTRY_VERIFY(!m_container->contains(tabProvider));
        first->select(5); // ignored: its provider is gone
        QVERIFY(m_container->notifier(tabProvider) != first);
        QCOMPARE(m_container->read(tabProvider), 0);
    }

    void familiesHandEachMemberItsArgument()
    {
        auto two = m_container->listen(scaledProvider(2), [](const auto &, const auto &) {});
        auto three = m_container->listen(scaledProvider(3), [](const auto &, const auto &) {});
        // Bumps only member 3: 3 * 3 gives 9, while member 2 stays at 2 and tripledProvider stays
        // at its own 3.
        m_container->notifier(scaledProvider(3))->bump();
        QCOMPARE(m_container->read(scaledProvider(2)), 2);
        QCOMPARE(m_container->read(scaledProvider(3)), 9);
        QCOMPARE(m_container->read(tripledProvider), 3);

        const auto asha = greetingProvider(QStringLiteral("Asha"));
        auto greeting = m_container->listen(asha, [](const auto &, const auto &) {});
        QVERIFY(m_container->read(asha).isLoading());
        QTRY_COMPARE(m_container->read(asha), AsyncValue<QString>::data(QStringLiteral("Hello Asha")));
        // Each argument gets its own notifier object.
        QVERIFY(m_container->notifier(asha) != m_container->notifier(greetingProvider(QStringLiteral("Ravi"))));

        auto countdown = m_container->listen(countdownProvider(5), [](const auto &, const auto &) {});
        QCOMPARE(m_container->read(countdownProvider(5)), AsyncValue<int>::data(5));
    }

    void asyncValueWhen_data()
    {
        // Each row picks an entry of the values list in asyncValueWhen by index and names the text
        // that when should produce for it.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("loading") << 0 << "loading";
        QTest::newRow("data") << 1 << "data 1";
        QTest::newRow("reloading keeps data") << 2 << "data 1";
        QTest::newRow("error") << 3 << "error boom";
        QTest::newRow("error after data") << 4 << "error boom";
    }
    void asyncValueWhen()
    {
        QFETCH(int, index);
        QFETCH(QString, expected);
        const auto data = AsyncValue<int>::data(1);
        const auto error = AsyncValue<int>::error(QStringLiteral("boom"));
        // Index 2 is loading that carries earlier data and index 4 is an error that carries
        // earlier data; the rows expect when to choose the data branch for the first and the error
        // branch for the second.
        const QList<AsyncValue<int>> values {AsyncValue<int>::loading(), data,
            AsyncValue<int>::loading().copyWithPrevious(data), error, error.copyWithPrevious(data)};
        const QString shown = values.at(index).when([](int v) { return QStringLiteral("data %1").arg(v); },
            [] { return QStringLiteral("loading"); }, [](const QString &e) { return QStringLiteral("error ") + e; });
        QCOMPARE(shown, expected);
    }

    void fireAndForgetLogsFailures()
    {
        // Both requires and silences the warning; the expected text joins the label passed to
        // fireAndForget with the exception's message.
        QTest::ignoreMessage(QtWarningMsg, "Error in test task: Exception: lost");
        // Static, so the coroutine lambda needs no captures, which would dangle once the temporary
        // lambda is gone and the coroutine resumes later.
        static bool thrown = false;
        fireAndForget(
            []() -> QCoro::Task<void> {
                co_await QCoro::sleepFor(1ms);
                thrown = true;
                throw std::runtime_error("Exception: lost");
            }(),
            "test task");
        // The failure is logged in the same resumption that throws.
        QTRY_VERIFY(thrown);
    }

private:
    ProviderContainer *m_container = nullptr;
};

QTEST_GUILESS_MAIN(TestAsyncProviders)
#include "tst_async_providers.moc"
