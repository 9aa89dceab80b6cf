#pragma once

#include <QWidget>

class QLabel;

namespace qmc {

class AppButton;

// Shown instead of the app when start-up failed: a red error icon, "Failed to initialize app",
// the error text and "Retry".
class InitializationFailurePage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InitializationFailurePage)

public:
    explicit InitializationFailurePage(QWidget *parent = nullptr);
    ~InitializationFailurePage() override;

    void setErrorText(const QString &text);
    QString errorText() const;

signals:
    void retryRequested();

private:
    QLabel *m_error = nullptr;
    AppButton *m_retry = nullptr;
};

} // namespace qmc
