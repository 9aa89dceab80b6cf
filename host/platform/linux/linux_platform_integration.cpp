/*
 * Platform layer used off Windows: it supplies the factory there, converts arguments through the
 * shared UTF-8 check, records capture exclusion without applying it, and reads resident memory
 * from procfs.
 */
#include "platform/linux/linux_platform_integration.h"

#include "entry_arguments.h"

#include <QDebug>
#include <QFile>

#include <unistd.h>

namespace qmc::host {

#ifndef Q_OS_WIN
// This is compiled only off Windows, where the win32 file supplies the other definition, so
// exactly one factory links.
std::unique_ptr<PlatformIntegration> PlatformIntegration::create()
{
    return std::make_unique<LinuxPlatformIntegration>();
}
#endif

QByteArrayList LinuxPlatformIntegration::entryArguments(int argc, char **argv) const
{
    return utf8EntryArguments(argc, argv);
}

void LinuxPlatformIntegration::attachWindow(QWidget *topLevel)
{
    // The window manager draws the title bar in the desktop's own theme.
    Q_UNUSED(topLevel);
}

void LinuxPlatformIntegration::setCaptureExcluded(bool excluded)
{
    m_captureExcluded = excluded;
    // The notice is logged once per instance; later calls only update the flag.
    if (!m_reportedUnavailable) {
        m_reportedUnavailable = true;
        qInfo().noquote() << "Screen-capture exclusion is not available on this platform; the window stays capturable.";
    }
}

qint64 LinuxPlatformIntegration::residentMemoryKib() const
{
    // Second field of statm: resident pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1;
    bool ok = false;
    const qint64 pages = fields.at(1).toLongLong(&ok);
    // Multiplying before dividing keeps whole pages: 2500 pages of 4096 bytes give 2500 * 4096 /
    // 1024 = 10000 KiB.
    return ok ? pages * sysconf(_SC_PAGESIZE) / 1024 : -1;
}

} // namespace qmc::host
