#include "core/app/app_initializer.h"

#include "core/app/after_first_paint.h"
#include "core/app/initialization_failure_page.h"
#include "core/app/my_app.h"
#include "core/app/startup_services.h"
#include "core/common/debug_log.h"
#include "core/common/screens/splash_screen.h"
#include "core/state/exception_text.h"
#include "core/state/fire_and_forget.h"
#include "core/state/provider_container.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/theme/theme_controller.h"

#include <QDebug>
#include <QPointer>
#include <QStackedLayout>

namespace qmc {

AppInitializer::AppInitializer(ProviderContainer &container, std::unique_ptr<StartupServices> services, QWidget *parent)
    : QWidget(parent), m_container(container), m_services(std::move(services))
{
    setObjectName(QStringLiteral("appInitializer"));
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);
    // The splash page draws neither text nor styled controls: fonts and style sheet can wait
    // until it is on screen.
    ThemeApplier::instance().holdTextStyling();
    m_holdsTextStyling = true;
    render();

    // The splash frame follows the stored theme as soon as it is read; "system" until then.
    m_container.watch(this, themeControllerProvider, [this](const AsyncValue<ThemeMode> &) { applySplashTheme(); });

    // The splash page is the first frame whatever the steps do, and the steps do not hold back
    // its first picture on screen.
    AfterFirstPaint::run(this, [this] {
        releaseTextStyling();
        fireAndForget(initializeApp(), "app initialization");
    });
}

AppInitializer::~AppInitializer()
{
    releaseTextStyling();
}

void AppInitializer::releaseTextStyling()
{
    if (!m_holdsTextStyling)
        return;
    m_holdsTextStyling = false;
    ThemeApplier::instance().releaseTextStyling();
}

QWidget *AppInitializer::currentPage() const
{
    return m_pages->currentWidget();
}

QCoro::Task<> AppInitializer::initializeApp()
{
    QPointer<AppInitializer> self(this);
    StartupServices *services = m_services.get();

    bool pushPlatformReady = false;
    try {
        pushPlatformReady = co_await services->initializePushPlatform();
    } catch (...) {
        // Without a push platform the app works as usual, only without push messages.
    }
    if (!self)
        co_return;

    try {
        co_await services->initializeBackend();
        if (!self)
            co_return;
        co_await services->initializeNotifications();
        if (!self)
            co_return;
        try {
            co_await services->requestNotificationPermissions();
        } catch (...) {
            debugLog(QStringLiteral("Error requesting notification permissions: ")
                + exceptionText(std::current_exception()));
        }
        if (!self)
            co_return;
        if (pushPlatformReady) {
            try {
                co_await services->initializePushNotifications();
            } catch (...) {
                qWarning().noquote() << QStringLiteral("Warning: Push notification service failed to initialize: ")
                        + exceptionText(std::current_exception());
            }
        }
    } catch (...) {
        if (!self)
            co_return;
        m_error = exceptionText(std::current_exception());
        render();
        co_return;
    }
    if (!self)
        co_return;
    m_initialized = true;
    render();
}

void AppInitializer::retry()
{
    m_error.reset();
    // A fresh splash page, whose animation runs again.
    delete m_splash;
    m_splash = nullptr;
    render();
    fireAndForget(initializeApp(), "app initialization");
}

void AppInitializer::render()
{
    if (m_error) {
        if (!m_failure) {
            m_failure = new InitializationFailurePage(this);
            connect(m_failure, &InitializationFailurePage::retryRequested, this, &AppInitializer::retry);
            m_pages->addWidget(m_failure);
        }
        m_failure->setErrorText(*m_error);
        m_pages->setCurrentWidget(m_failure);
    } else if (m_initialized) {
        if (!m_app) {
            m_app = new MyApp(m_container, this);
            m_pages->addWidget(m_app);
        }
        m_pages->setCurrentWidget(m_app);
        // The splash and failure pages are never shown again.
        delete m_splash;
        m_splash = nullptr;
        delete m_failure;
        m_failure = nullptr;
    } else {
        if (!m_splash) {
            m_splash = new SplashScreen(this);
            m_pages->addWidget(m_splash);
        }
        m_pages->setCurrentWidget(m_splash);
    }
    emit stateChanged();
}

void AppInitializer::applySplashTheme()
{
    if (m_initialized)
        return;
    const AsyncValue<ThemeMode> mode = m_container.read(themeControllerProvider);
    ThemeApplier::instance().apply(AppTheme::forMode(mode.valueOr(ThemeMode::System)));
}

} // namespace qmc
