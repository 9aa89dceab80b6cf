#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

namespace qmc {

// The app's push button in three looks. While busy it is disabled and shows a small progress
// circle (20 by 20, stroke 2) in place of its label, keeping its size so the layout never jumps.
class AppButton : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppButton)

public:
    enum class Kind { Filled, Outlined, Text };

    explicit AppButton(const QString &label, Kind kind = Kind::Filled, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setLabel(const QString &label); // also the accessible name
    void setIconName(const QString &name); // a Material icon before the label
    // A background of its own for a filled button (the dashboards' coloured action buttons).
    void setBackgroundColour(const QColor &colour);
    // A text colour of its own for a text or outlined button (grey secondary links).
    void setForegroundColour(const QColor &colour);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshIcon();
    void refreshLocalStyle();
    QColor contentColour() const;

    Kind m_kind = Kind::Filled;
    QString m_iconName;
    QColor m_background;
    QColor m_foreground;
    bool m_busy = false;
    bool m_enabledBeforeBusy = true;
    QTimer m_spinTimer;
    QElapsedTimer m_clock;
};

} // namespace qmc
