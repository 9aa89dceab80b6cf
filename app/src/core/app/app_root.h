#pragma once

#include <QWidget>

#include <memory>

namespace qmc {

class AppInitializer;
class ProviderContainer;
class StartupServices;

// The root of the app's widget tree: the run's one provider container, and AppInitializer as
// its only child. The container outlives every page that watches it.
class AppRoot : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRoot)

public:
    explicit AppRoot(std::unique_ptr<StartupServices> services, QWidget *parent = nullptr);
    ~AppRoot() override;

    ProviderContainer &container() const { return *m_container; }
    AppInitializer *initializer() const { return m_initializer; }

private:
    std::unique_ptr<ProviderContainer> m_container;
    AppInitializer *m_initializer = nullptr;
};

} // namespace qmc
