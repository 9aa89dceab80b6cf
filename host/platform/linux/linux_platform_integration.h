#pragma once

#include "platform/platform_integration.h"

namespace qmc::host {

// Desktops other than Windows offer no portable way to keep a window out of screen capture,
// so the requested state is only recorded; callers are told it worked, as on Windows where a
// failing system call is ignored too.
class LinuxPlatformIntegration final : public PlatformIntegration
{
public:
    LinuxPlatformIntegration() = default;

    void attachConsole() override { }
    void initializeThread() override { }
    void uninitializeThread() override { }
    QByteArrayList entryArguments(int argc, char **argv) const override;
    void attachWindow(QWidget *topLevel) override;
    void setCaptureExcluded(bool excluded) override;
    qint64 residentMemoryKib() const override;

    bool captureExcluded() const { return m_captureExcluded; }

private:
    bool m_captureExcluded = false;
    bool m_reportedUnavailable = false;
};

} // namespace qmc::host
