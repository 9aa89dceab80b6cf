#include "host_window.h"

#include "platform/platform_integration.h"
#include "security_channel_handler.h"

#include <engine/content_view.h>
#include <engine/engine.h>

#include <QLayout>
#include <QWindow>

namespace qmc::host {

HostWindow::HostWindow(engine::Engine *engine, PlatformIntegration *platform, QWidget *parent)
    : QMainWindow(parent), m_engine(engine), m_platform(platform)
{
    setWindowTitle(title);
}

HostWindow::~HostWindow() = default;

bool HostWindow::create()
{
    engine::ContentView *view = m_engine->view();
    if (!view) {
        m_error = QStringLiteral("The engine has no view");
        return false;
    }
    setCentralWidget(view);

    // The native window exists from here on (hidden), so its frame is known where the platform
    // can tell it before showing; origin and size are those of the outer frame.
    winId();
    move(origin);
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    resize(size.width() - frame.left() - frame.right(), size.height() - frame.top() - frame.bottom());
    m_platform->attachWindow(this);

    SecurityChannelHandler::install(m_engine->messenger(), m_platform);

    if (!m_engine->run()) {
        m_error = m_engine->errorString();
        return false;
    }

    connect(view, &engine::ContentView::firstFrameRendered, this, [this] {
        showNormal();
        emit shownOnFirstFrame();
    });
    if (layout())
        layout()->activate();
    view->setFocus();
    view->requestFrame();
    return true;
}

} // namespace qmc::host
