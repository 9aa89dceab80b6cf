#pragma once

#include <QMainWindow>

namespace engine {
class Engine;
}

namespace qmc::host {

class PlatformIntegration;

// The top-level window: "Quillmoor Classes" at (10, 10), 1280 by 720 logical units (Qt scales
// by the monitor's DPI). It embeds the engine's content view, serves the security channel and
// stays hidden until the app's first frame has been rendered.
class HostWindow : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostWindow)

public:
    static inline const QString title = QStringLiteral("Quillmoor Classes");
    static constexpr QPoint origin {10, 10};
    static constexpr QSize size {1280, 720};

    HostWindow(engine::Engine *engine, PlatformIntegration *platform, QWidget *parent = nullptr);
    ~HostWindow() override;

    // Starts the app in the window. False (and the window never shown) when the app library or
    // its view cannot start; errorString() says why.
    bool create();
    QString errorString() const { return m_error; }

signals:
    void shownOnFirstFrame();

private:
    engine::Engine *m_engine = nullptr;
    PlatformIntegration *m_platform = nullptr;
    QString m_error;
};

} // namespace qmc::host
