// Both ends of "com.qmc_exam_app/security": the app's wrapper and service, the host's handler.
#include "platform/linux/linux_platform_integration.h"
#include "security_channel_handler.h"

#include "core/security/screenshot_restriction_wrapper.h"
#include "core/security/security_service.h"

#include <engine/binary_messenger.h>

#include <QLabel>
#include <QTest>

class TestSecurityRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void openingAnExamFromTheDashboardAndLeavingIt()
    {
        engine::BinaryMessenger messenger;
        qmc::host::LinuxPlatformIntegration platform;
        qmc::host::SecurityChannelHandler::install(&messenger, &platform);
        qmc::SecurityService::attach(&messenger);

        auto dashboard = std::make_unique<qmc::ScreenshotRestrictionWrapper>(new QLabel(QStringLiteral("dashboard")));
        QTRY_VERIFY(platform.captureExcluded());
        auto exam = std::make_unique<qmc::ScreenshotRestrictionWrapper>(new QLabel(QStringLiteral("exam")));
        exam.reset();
        // Not counted: leaving the exam lifts the protection although the dashboard is protected.
        QTRY_VERIFY(!platform.captureExcluded());
        dashboard.reset();
        QTest::qWait(50);
        QVERIFY(!platform.captureExcluded());
    }
};

QTEST_MAIN(TestSecurityRoundTrip)
#include "tst_security_round_trip.moc"
