#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QStackedLayout;

namespace qmc {

class InitializationFailurePage;
class MyApp;
class ProviderContainer;
class SplashScreen;
class StartupServices;

// The root page of the app. Once the splash page is on screen it starts connecting the outside
// services, one step after the other, while the splash page shows; then it hands the window to
// MyApp, or shows the failure page whose "Retry" runs every step again.
//
// Its rendering depends only on its two state fields: an error text (failure page), else the
// initialized flag (MyApp), else the splash page.
class AppInitializer : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppInitializer)

public:
    AppInitializer(ProviderContainer &container, std::unique_ptr<StartupServices> services, QWidget *parent = nullptr);
    ~AppInitializer() override;

    bool isInitialized() const { return m_initialized; }
    std::optional<QString> errorText() const { return m_error; }
    QWidget *currentPage() const;

signals:
    // After every change of the state fields.
    void stateChanged();

private:
    QCoro::Task<> initializeApp();
    void retry();
    void render();
    void applySplashTheme();
    void releaseTextStyling();

    ProviderContainer &m_container;
    std::unique_ptr<StartupServices> m_services;
    bool m_initialized = false;
    bool m_holdsTextStyling = false;
    std::optional<QString> m_error;

    QStackedLayout *m_pages = nullptr;
    SplashScreen *m_splash = nullptr;
    InitializationFailurePage *m_failure = nullptr;
    MyApp *m_app = nullptr;
};

} // namespace qmc
