#pragma once

#include <QWidget>

namespace qmc {

// A whole page for content that needs the network: the offline picture, "No Internet
// Connection" and a short hint to check the connection.
class OfflineErrorWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfflineErrorWidget)

public:
    explicit OfflineErrorWidget(QWidget *parent = nullptr);
};

} // namespace qmc
