#pragma once

#include "engine/app_context.h"

#include <QtCore/qglobal.h>

// The one function an app library exports. The engine calls it once, on the UI thread, after
// the QApplication exists. It sets the root widget of context->view() (now or later) and returns
// 0, or a non-zero value when the app cannot start at all. The context outlives the app.
//
//   QMC_APP_ENTRY int qmc_app_main(engine::AppContext *context) { ... }
#define QMC_APP_ENTRY_SYMBOL "qmc_app_main"
#define QMC_APP_ENTRY extern "C" Q_DECL_EXPORT

namespace engine {
using AppEntryFunction = int (*)(AppContext *context);
} // namespace engine
