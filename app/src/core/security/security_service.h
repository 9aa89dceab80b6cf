#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace engine {
class BinaryMessenger;
}

namespace qmc {

// Asks the host to keep the window out of screen capture, over the method channel
// "com.qmc_exam_app/security". The last call wins; calls are not counted.
//
// An error answer of the host is logged and absorbed. Any other failure (no host serving the
// channel, the method unknown to it) is thrown to the caller.
class SecurityService
{
public:
    static inline const QString channelName = QStringLiteral("com.qmc_exam_app/security");

    // The app's entry attaches the engine's messenger once; without one every call fails.
    static void attach(engine::BinaryMessenger *messenger);

    static QCoro::Task<> enableScreenshotRestriction();
    static QCoro::Task<> disableScreenshotRestriction();

private:
    static QCoro::Task<> invoke(QString method, QString failurePrefix);
};

} // namespace qmc
