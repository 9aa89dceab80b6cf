/*
 * Chooses export or import decoration for engine symbols by build flag.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(QMC_ENGINE_BUILDING)
#define QMC_ENGINE_EXPORT Q_DECL_EXPORT
#else
#define QMC_ENGINE_EXPORT Q_DECL_IMPORT
#endif
