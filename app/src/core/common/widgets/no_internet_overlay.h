#pragma once

#include <QObject>

class QWidget;

namespace qmc {

class NoInternetWidget;
class ProviderContainer;

// Lays the offline banner over the top edge of a host widget (the routed page area) while
// networkStatusProvider reports offline; not knowing yet counts as online. The host keeps its
// content and navigation; the banner only covers it.
class NoInternetOverlay : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoInternetOverlay)

public:
    NoInternetOverlay(ProviderContainer &container, QWidget *host);

    NoInternetWidget *banner() const { return m_banner; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *m_host = nullptr;
    NoInternetWidget *m_banner = nullptr;
};

} // namespace qmc
