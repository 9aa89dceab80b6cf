#pragma once

#include "platform/platform_integration.h"

#include <QAbstractNativeEventFilter>

#include <windows.h>

namespace qmc::host {

// The Windows side of the host: console attach, COM, UTF-16 arguments, the dark title bar that
// follows the system's app theme, and the display affinity that keeps the window out of
// screenshots and recordings.
class Win32PlatformIntegration final : public PlatformIntegration, public QAbstractNativeEventFilter
{
public:
    Win32PlatformIntegration() = default;
    ~Win32PlatformIntegration() override;

    void attachConsole() override;
    void initializeThread() override;
    void uninitializeThread() override;
    QByteArrayList entryArguments(int argc, char **argv) const override;
    void attachWindow(QWidget *topLevel) override;
    void setCaptureExcluded(bool excluded) override;
    qint64 residentMemoryKib() const override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void applyTitleBarTheme() const;

    HWND m_window = nullptr;
    bool m_comInitialized = false;
    bool m_filterInstalled = false;
};

} // namespace qmc::host
