/*
 * Shows one timed message frame over the bottom of a window. show() replaces any visible notice
 * among the window's direct children, builds a new one parented to the window and raises it. The
 * constructor lays out the label and an optional action button, starts the dismiss timer and
 * places the frame. The frame watches the window's resizes to stay centred above the bottom edge,
 * and dismiss() hides it and schedules its deletion.
 */
#include "core/ui/bottom_notice.h"

#include "core/ui/app_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qmc {

namespace {
constexpr int margin = 16;
constexpr int maxWidth = 640;
const QColor neutral(0x32, 0x32, 0x32);
} // namespace

BottomNotice *BottomNotice::show(
    QWidget *context, const QString &text, const QColor &colour, int durationMs, const Action &action)
{
    if (!context)
        return nullptr;
    QWidget *window = context->window();
    if (BottomNotice *shown = current(window)) {
        // It is hidden at once so current() stops finding it, because deleteLater only removes it
        // once control returns to the event loop.
        shown->hide();
        shown->deleteLater();
    }
    auto *notice = new BottomNotice(window, text, colour.isValid() ? colour : neutral, durationMs, action);
    // The call is qualified because the static show() hides QWidget::show().
    notice->QFrame::show();
    notice->raise();
    return notice;
}

BottomNotice *BottomNotice::current(QWidget *context)
{
    if (!context)
        return nullptr;
    const auto notices = context->window()->findChildren<BottomNotice *>(Qt::FindDirectChildrenOnly);
    for (BottomNotice *notice : notices) {
        if (notice->isVisible())
            return notice;
    }
    return nullptr;
}

BottomNotice::BottomNotice(
    QWidget *window, const QString &text, const QColor &colour, int durationMs, const Action &action)
    : QFrame(window), m_colour(colour), m_durationMs(durationMs)
{
    setObjectName(QStringLiteral("bottomNotice"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(text);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(12);

    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("bottomNoticeText"));
    m_text->setWordWrap(true);
    m_text->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(m_text, 1);

    if (!action.label.isEmpty()) {
        auto *button = new AppButton(action.label, AppButton::Kind::Text, this);
        button->setObjectName(QStringLiteral("bottomNoticeAction"));
        button->setForegroundColour(QColor(0xFE, 0xD7, 0xAA));
        // The callback is copied out so the slot keeps its own copy after action, which is only a
        // reference, goes away. The notice is dismissed before the callback runs.
        const auto onTriggered = action.onTriggered;
        connect(button, &QPushButton::clicked, this, [this, onTriggered] {
            dismiss();
            if (onTriggered)
                onTriggered();
        });
        row->addWidget(button, 0, Qt::AlignVCenter);
    }

    window->installEventFilter(this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &BottomNotice::dismiss);
    // A duration of zero or less starts no timer, so the notice stays until it is dismissed or
    // replaced.
    if (durationMs > 0)
        m_timer.start(durationMs);
    place();
}

QString BottomNotice::text() const
{
    return m_text->text();
}

void BottomNotice::dismiss()
{
    m_timer.stop();
    hide();
    deleteLater();
}

void BottomNotice::place()
{
    QWidget *window = parentWidget();
    // The width is at most 640, with 16 units on each side. A 400-wide window gives width 368 at x
    // 16, and the bottom edge sits 16 above the window's.
    const int width = qMin(maxWidth, window->width() - 2 * margin);
    // The word-wrapped label makes the height depend on the width, and the size hint is the
    // fallback when no height-for-width is given.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - height - margin, width, height);
}

bool BottomNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

void BottomNotice::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    // The shadow is the same rounded rect shifted down 2, and the fill stops 2 short of the bottom
    // so the shadow shows beneath it.
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, 0), 8, 8);
    p.setBrush(m_colour);
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -2), 8, 8);
}

} // namespace qmc
