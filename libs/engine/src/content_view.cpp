/*
 * Hosts the app's root widget in a margin-free layout and turns frame requests into prepared
 * frames. requestFrame() marks a frame pending, and renderFrame() runs once a root widget exists.
 * It drains the one-shot callbacks and then emits the frame signals. renderToImage() returns a
 * null image until one frame has been counted.
 */
#include "engine/content_view.h"

#include <QLayout>
#include <QVBoxLayout>

namespace engine {

ContentView::ContentView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFocusPolicy(Qt::StrongFocus);
}

ContentView::~ContentView() = default;

void ContentView::setRootWidget(QWidget *root)
{
    // Setting the current root again would otherwise delete the very widget being installed.
    if (m_root == root)
        return;
    delete m_root.data();
    m_root = root;
    if (root) {
        layout()->addWidget(root);
        setFocusProxy(root);
    }
    if (m_framePending)
        renderFrame();
}

QWidget *ContentView::rootWidget() const
{
    return m_root.data();
}

void ContentView::onNextFrame(std::function<void()> callback)
{
    m_nextFrameCallbacks.push_back(std::move(callback));
}

void ContentView::requestFrame()
{
    m_framePending = true;
    // Without a root the frame stays pending until setRootWidget() supplies one and renders it
    // there.
    if (m_root)
        renderFrame();
}

void ContentView::renderFrame()
{
    m_framePending = false;
    ensurePolished();
    if (layout())
        layout()->activate();
    // An empty view is resized to its size hint, at least 1x1, so renderToImage() has pixels to
    // draw even before the window is shown.
    if (size().isEmpty())
        resize(sizeHint().expandedTo(QSize(1, 1)));
    ++m_framesRendered;

    // Moved out first, so a callback that calls onNextFrame() is queued for the following frame
    // rather than this loop.
    auto callbacks = std::move(m_nextFrameCallbacks);
    m_nextFrameCallbacks.clear();
    for (auto &callback : callbacks)
        callback();
    emit frameRendered();
    if (m_framesRendered == 1)
        emit firstFrameRendered();
}

QImage ContentView::renderToImage()
{
    if (!hasRenderedFrame())
        return {};
    if (layout())
        layout()->activate();
    // Drawing into an image works whether or not the window is on screen.
    const qreal ratio = devicePixelRatioF();
    // At 800x600 with a ratio of 1.5 the image is 1200x900 pixels.
    QImage frame((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    render(&frame);
    return frame;
}

} // namespace engine
