/*
 * Stacks the picture and the message between two equal stretches, so the pair stays centred
 * vertically in any height. The message is drawn in the widget's text colour at 70% opacity. The
 * constructor applies that colour once, and changeEvent applies it again after every palette
 * change, so a theme switch also recolours the message.
 */
#include "core/common/widgets/empty_state_widget.h"

#include "core/theme/app_fonts.h"
#include "core/ui/gif_view.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace qmc {

EmptyStateWidget::EmptyStateWidget(const QString &message, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    column->addStretch(1);

    m_picture = new GifView(QStringLiteral(":/assets/images/Nothing.gif"), this);
    m_picture->setObjectName(QStringLiteral("emptyStatePicture"));
    m_picture->setDisplayWidth(300);
    m_picture->setBlendWithBackground(true);
    m_picture->setCornerRadius(16);
    column->addWidget(m_picture, 0, Qt::AlignHCenter);

    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("emptyStateMessage"));
    m_message->setFont(AppFonts::text(16));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    column->addStretch(1);
    // This call must come after m_message is created, because refreshMessageColour dereferences
    // it.
    refreshMessageColour();
}

QString EmptyStateWidget::message() const
{
    return m_message->text();
}

void EmptyStateWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshMessageColour();
}

void EmptyStateWidget::refreshMessageColour()
{
    // Starts from the widget's own palette, which follows the parent and the theme. setAlphaF sets
    // an absolute 0.7, so repeated refreshes never dim the text further.
    QColor colour = palette().color(QPalette::WindowText);
    colour.setAlphaF(0.7f);
    QPalette messagePalette = m_message->palette();
    messagePalette.setColor(QPalette::WindowText, colour);
    m_message->setPalette(messagePalette);
}

} // namespace qmc
