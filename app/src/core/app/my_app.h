#pragma once

#include <QWidget>

namespace qmc {

class NoInternetWidget;
class ProviderContainer;

// The main application once start-up succeeded: the routed pages, the theme from
// themeControllerProvider ("light" until the stored choice is read) and, while
// networkStatusProvider reports offline, the offline banner over the top edge of every page.
class MyApp : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyApp)

public:
    static inline const QString title = QStringLiteral("Quillmoor Classes");

    explicit MyApp(ProviderContainer &container, QWidget *parent = nullptr);
    ~MyApp() override;

    // Puts the router's page view in place (replacing and deleting the previous one).
    void setRoutedView(QWidget *view);
    QWidget *routedView() const { return m_routedView; }
    bool isOfflineBannerShown() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTheme();
    void setOffline(bool offline);
    void placeBanner();

    ProviderContainer &m_container;
    QWidget *m_routedView = nullptr;
    NoInternetWidget *m_banner = nullptr;
};

} // namespace qmc
