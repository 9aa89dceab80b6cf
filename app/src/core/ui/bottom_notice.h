#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <functional>

class QLabel;

namespace qmc {

class AppButton;

// A short message floating at the bottom of a window (the outcome of an action, most often an
// error). A window shows one notice at a time: a new one replaces the one shown.
class BottomNotice : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BottomNotice)

public:
    static constexpr int defaultDurationMs = 4000;

    struct Action
    {
        QString label;
        std::function<void()> onTriggered;
    };

    // Shows text in the window of context. An invalid colour gives the neutral dark notice.
    static BottomNotice *show(QWidget *context, const QString &text, const QColor &colour = {},
        int durationMs = defaultDurationMs, const Action &action = {});
    // The notice currently shown in the window of context, if any.
    static BottomNotice *current(QWidget *context);

    QString text() const;
    QColor colour() const { return m_colour; }
    int durationMs() const { return m_durationMs; }
    void dismiss();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    BottomNotice(QWidget *window, const QString &text, const QColor &colour, int durationMs, const Action &action);
    void place();

    QLabel *m_text = nullptr;
    QColor m_colour;
    int m_durationMs = defaultDurationMs;
    QTimer m_timer;
};

} // namespace qmc
