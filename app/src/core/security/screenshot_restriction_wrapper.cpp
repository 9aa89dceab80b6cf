/*
 * Lays its child out edge to edge with no spacing and forwards focus to it. It asks the security
 * service for the screenshot restriction on construction and for its removal on destruction,
 * without waiting for either answer.
 */
#include "core/security/screenshot_restriction_wrapper.h"

#include "core/security/security_service.h"
#include "core/state/fire_and_forget.h"

#include <QVBoxLayout>

namespace qmc {

ScreenshotRestrictionWrapper::ScreenshotRestrictionWrapper(QWidget *child, QWidget *parent)
    : QWidget(parent), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A null child leaves the wrapper empty; the restriction is still requested.
    if (child)
        layout->addWidget(child);
    setFocusProxy(child);
    enableRestriction();
}

ScreenshotRestrictionWrapper::~ScreenshotRestrictionWrapper()
{
    disableRestriction();
}

void ScreenshotRestrictionWrapper::enableRestriction()
{
    fireAndForget(SecurityService::enableScreenshotRestriction(), "enabling the screenshot restriction");
}

void ScreenshotRestrictionWrapper::disableRestriction()
{
    fireAndForget(SecurityService::disableScreenshotRestriction(), "disabling the screenshot restriction");
}

} // namespace qmc
