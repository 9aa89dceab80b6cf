/*
 * Builds the failure page: an icon, a bold 20-pixel heading, a selectable word-wrapped error label
 * and a Retry button. They are stacked in a vertical layout whose equal stretches above and below
 * keep the group vertically centred. A click on the button is forwarded as retryRequested, which
 * AppInitializer connects to its retry. setErrorText and errorText only write and read the label's
 * text.
 */
#include "core/app/initialization_failure_page.h"

#include "core/ui/app_button.h"
#include "core/ui/icon_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qmc {

InitializationFailurePage::InitializationFailurePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("initializationFailurePage"));
    // Fills its own background with the palette's Window colour, as a full page.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *icon = new IconView(QStringLiteral("error_outline"), 48, this);
    icon->setObjectName(QStringLiteral("failureIcon"));
    icon->setColour(QColor(0xF4, 0x43, 0x36));

    auto *heading = new QLabel(QStringLiteral("Failed to initialize app"), this);
    heading->setObjectName(QStringLiteral("failureHeading"));
    QFont headingFont = heading->font();
    headingFont.setPixelSize(20);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("failureError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    // Selectable so the user can copy the error text, though it cannot be edited.
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setStyleSheet(QStringLiteral("color: #9E9E9E;"));

    m_retry = new AppButton(QStringLiteral("Retry"), AppButton::Kind::Filled, this);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    connect(m_retry, &QPushButton::clicked, this, &InitializationFailurePage::retryRequested);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(heading);
    layout->addSpacing(8);
    layout->addWidget(m_error);
    layout->addSpacing(24);
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

InitializationFailurePage::~InitializationFailurePage() = default;

void InitializationFailurePage::setErrorText(const QString &text)
{
    m_error->setText(text);
}

QString InitializationFailurePage::errorText() const
{
    return m_error->text();
}

} // namespace qmc
