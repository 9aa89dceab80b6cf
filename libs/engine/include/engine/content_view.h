#pragma once

#include "engine/engine_export.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace engine {

// The view the app library draws into. The host embeds it as its window's central widget; the
// app sets its root widget, which fills the view.
//
// Frames: requestFrame() asks for the next frame. As soon as a root widget exists the view
// prepares it (polish and layout, so that nothing is left to compute when it is drawn), then
// runs the callbacks registered with onNextFrame() once and emits frameRendered(). The first
// such frame also emits firstFrameRendered(); the host shows its window on that signal, so the
// user never sees an empty window. The window itself draws the frame: the view keeps no pixel
// copy of it (a full-window image would cost width x height x 4 bytes and a second drawing of
// every frame). renderToImage() draws the current content offscreen for whoever needs pixels,
// shown or not.
class QMC_ENGINE_EXPORT ContentView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContentView)

public:
    explicit ContentView(QWidget *parent = nullptr);
    ~ContentView() override;

    // Takes ownership of root and deletes any previous root widget.
    void setRootWidget(QWidget *root);
    QWidget *rootWidget() const;

    void onNextFrame(std::function<void()> callback);
    void requestFrame();

    bool hasRenderedFrame() const { return m_framesRendered > 0; }
    int framesRendered() const { return m_framesRendered; }
    // The view's content drawn offscreen now, at the view's size and device pixel ratio (a null
    // image before the first frame).
    QImage renderToImage();

signals:
    void frameRendered();
    void firstFrameRendered();

private:
    void renderFrame();

    QPointer<QWidget> m_root;
    std::vector<std::function<void()>> m_nextFrameCallbacks;
    bool m_framePending = false;
    int m_framesRendered = 0;
};

} // namespace engine
