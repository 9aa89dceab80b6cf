#pragma once

#include <QByteArrayList>

#include <memory>

class QWidget;

namespace qmc::host {

// Everything the host needs from the operating system beyond Qt. The Windows implementation
// lives in platform/win32 and is compiled only there; elsewhere platform/linux stands in.
class PlatformIntegration
{
public:
    virtual ~PlatformIntegration() = default;

    // Before the QApplication exists: join the console of the starting process (so log lines
    // reach it) and prepare the thread for the system's component services.
    virtual void attachConsole() = 0;
    virtual void initializeThread() = 0;
    virtual void uninitializeThread() = 0;

    // The program's arguments without its name, each in UTF-8; an argument that cannot be
    // converted becomes an empty text.
    virtual QByteArrayList entryArguments(int argc, char **argv) const = 0;

    // Once the top-level window exists (still hidden): title-bar theme and its updates.
    virtual void attachWindow(QWidget *topLevel) = 0;

    // Excludes the top-level window from screen capture, or includes it again.
    virtual void setCaptureExcluded(bool excluded) = 0;

    // Resident memory of this process in KiB, or -1 when unknown.
    virtual qint64 residentMemoryKib() const = 0;

    static std::unique_ptr<PlatformIntegration> create();
};

} // namespace qmc::host
