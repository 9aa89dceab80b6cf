// The app library's entry, called by the engine once the host's QApplication exists.
#include "core/app/app_root.h"
#include "core/app/desktop_startup_services.h"
#include "core/security/security_service.h"

#include <engine/app_context.h>
#include <engine/app_entry.h>
#include <engine/content_view.h>

#include <QLocale>

QMC_APP_ENTRY int qmc_app_main(engine::AppContext *context)
{
    // The arguments the host passes on are not used.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qmc::SecurityService::attach(context->messenger());
    context->view()->setRootWidget(new qmc::AppRoot(std::make_unique<qmc::DesktopStartupServices>()));
    return 0;
}
