// A minimal app library for the engine's tests: it answers "ping" on a channel, puts a label in
// the view and keeps the arguments it was given where the test can read them.
#include <engine/app_entry.h>
#include <engine/binary_messenger.h>
#include <engine/content_view.h>
#include <engine/method_channel.h>

#include <QLabel>

QMC_APP_ENTRY int qmc_app_main(engine::AppContext *context)
{
    if (context->arguments().contains("--fail"))
        return 3;
    engine::MethodChannel(QStringLiteral("test/app"), context->messenger())
        .setMethodCallHandler([](const engine::MethodCall &call, const engine::MethodReply &reply) {
            if (call.method == QLatin1String("ping"))
                reply.success(QStringLiteral("pong"));
            else
                reply.notImplemented();
        });
    auto *label = new QLabel(QString::fromUtf8(context->arguments().join(' ')));
    label->setObjectName(QStringLiteral("testAppLabel"));
    context->view()->setRootWidget(label);
    return 0;
}
