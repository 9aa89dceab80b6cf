#pragma once

#include <QWidget>

class QLabel;

namespace qmc {

// The credit line at the foot of the sign-in pages and dashboards. The developer's name is a
// setting of the installation and is handed in by whoever builds the page.
class DeveloperFooter : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeveloperFooter)

public:
    explicit DeveloperFooter(const QString &developerName, QWidget *parent = nullptr);

    QString text() const;
    void setDeveloperName(const QString &developerName);

private:
    QLabel *m_line = nullptr;
};

} // namespace qmc
