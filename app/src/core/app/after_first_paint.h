#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;
class QWindow;

namespace qmc {

// Runs a piece of work once the window of a widget has been painted on screen for the first
// time, one event-loop turn after that paint, so that start-up work never delays the first
// picture the user sees. When there is nothing to wait for (the window is hidden, or already on
// screen) the work runs one turn after run() was called.
//
//     AfterFirstPaint::run(this, [this] { startTheSlowPart(); });
//
// The work is dropped when the widget is destroyed first. A window the platform never exposes
// (started minimised) holds the work back for at most fallbackMs.
class AfterFirstPaint : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AfterFirstPaint)

public:
    static constexpr int fallbackMs = 500;

    static void run(QWidget *widget, std::function<void()> work);

    ~AfterFirstPaint() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AfterFirstPaint(QWidget *widget, std::function<void()> work);

    void waitForPaint();
    void finish();

    QWidget *m_widget = nullptr;
    std::function<void()> m_work;
    QPointer<QWindow> m_window;
    QTimer m_fallback;
    bool m_done = false;
};

} // namespace qmc
