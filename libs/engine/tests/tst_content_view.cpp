/*
 * Tests ContentView's frame bookkeeping. A frame appears only once a root widget exists.
 * firstFrameRendered fires once while frameRendered fires for every frame, onNextFrame callbacks
 * run once, and a new root deletes the old one.
 */
#include <engine/content_view.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using engine::ContentView;

class TestContentView : public QObject
{
    Q_OBJECT

private slots:
    void firstFrameWaitsForTheRootWidget()
    {
        ContentView view;
        view.resize(200, 100);
        QSignalSpy first(&view, &ContentView::firstFrameRendered);
        int callbacks = 0;
        view.onNextFrame([&] { ++callbacks; });
        // With no root widget this request renders nothing, so neither the signal nor the queued
        // callback fires yet.
        view.requestFrame();
        QCOMPARE(first.count(), 0);
        QVERIFY(!view.hasRenderedFrame());

        auto *label = new QLabel(QStringLiteral("hello"));
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, Qt::red);
        label->setPalette(palette);
        // By the time setRootWidget returns, the frame is rendered: the spy and the callback both
        // count one without any event loop turn.
        view.setRootWidget(label);

        QCOMPARE(first.count(), 1);
        QCOMPARE(callbacks, 1);
        QVERIFY(!view.isVisible());
        // The frame is laid out and can be drawn although the view was never shown.
        QCOMPARE(label->geometry(), view.rect());
        // The red fill at (5, 5) shows the label painted into the offscreen image.
        QCOMPARE(view.renderToImage().pixelColor(5, 5), QColor(Qt::red));
    }

    void laterFramesDoNotRepeatTheFirstFrameSignal()
    {
        ContentView view;
        view.setRootWidget(new QLabel(QStringLiteral("a")));
        QSignalSpy first(&view, &ContentView::firstFrameRendered);
        QSignalSpy any(&view, &ContentView::frameRendered);
        int callbacks = 0;
        view.onNextFrame([&] { ++callbacks; });
        view.requestFrame();
        // Two requests give two frameRendered signals, but the onNextFrame callback is consumed by
        // the first one.
        view.requestFrame();
        QCOMPARE(first.count(), 1);
        QCOMPARE(any.count(), 2);
        QCOMPARE(callbacks, 1);
    }

    void replacingTheRootDeletesThePreviousOne()
    {
        ContentView view;
        QPointer<QLabel> old = new QLabel;
        view.setRootWidget(old);
        view.setRootWidget(new QLabel);
        // The QPointer going null shows that the view deleted the replaced root.
        QVERIFY(old.isNull());
        QVERIFY(view.rootWidget());
    }
};

QTEST_MAIN(TestContentView)
#include "tst_content_view.moc"
