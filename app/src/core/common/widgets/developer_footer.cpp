/*
 * Builds the credit line as one centred, muted label in a vertical column with 24-pixel top and
 * bottom margins. The label's text is written only by setDeveloperName, which the constructor
 * calls once the label exists.
 */
#include "core/common/widgets/developer_footer.h"

#include "core/theme/app_fonts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qmc {

DeveloperFooter::DeveloperFooter(const QString &developerName, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("developerFooter"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 24);
    m_line = new QLabel(this);
    m_line->setObjectName(QStringLiteral("developerFooterText"));
    m_line->setProperty("role", QStringLiteral("muted"));
    m_line->setFont(AppFonts::text(12, QFont::Medium));
    m_line->setAlignment(Qt::AlignCenter);
    column->addWidget(m_line);
    setDeveloperName(developerName);
}

QString DeveloperFooter::text() const
{
    return m_line->text();
}

void DeveloperFooter::setDeveloperName(const QString &developerName)
{
    // The name is appended after the translated prefix. An empty name therefore leaves only
    // "Developed and managed by ".
    m_line->setText(tr("Developed and managed by ") + developerName);
}

} // namespace qmc
