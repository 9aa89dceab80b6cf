#include "core/app/after_first_paint.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace qmc {

void AfterFirstPaint::run(QWidget *widget, std::function<void()> work)
{
    // Owned by the widget, so that the work goes with it.
    auto *waiter = new AfterFirstPaint(widget, std::move(work));
    // Looked at one turn later: the window may be shown after this call, in the same turn.
    QMetaObject::invokeMethod(waiter, &AfterFirstPaint::waitForPaint, Qt::QueuedConnection);
}

AfterFirstPaint::AfterFirstPaint(QWidget *widget, std::function<void()> work)
    : QObject(widget), m_widget(widget), m_work(std::move(work))
{
    m_fallback.setSingleShot(true);
    m_fallback.setInterval(fallbackMs);
    connect(&m_fallback, &QTimer::timeout, this, &AfterFirstPaint::finish);
}

AfterFirstPaint::~AfterFirstPaint()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void AfterFirstPaint::waitForPaint()
{
    QWidget *top = m_widget->window();
    QWindow *window = top->windowHandle();
    if (!top->isVisible() || !window || window->isExposed()) {
        finish();
        return;
    }
    m_window = window;
    window->installEventFilter(this);
    m_fallback.start();
}

bool AfterFirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    // The window paints while it handles its first expose; the work comes one turn after that.
    if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed()) {
        m_window->removeEventFilter(this);
        m_fallback.stop();
        QMetaObject::invokeMethod(this, &AfterFirstPaint::finish, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void AfterFirstPaint::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_fallback.stop();
    if (m_window)
        m_window->removeEventFilter(this);
    const std::function<void()> work = std::move(m_work);
    deleteLater();
    work();
}

} // namespace qmc
