#include "core/common/widgets/offline_error_widget.h"

#include "core/theme/app_fonts.h"
#include "core/ui/gif_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qmc {

OfflineErrorWidget::OfflineErrorWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("offlineError"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);

    auto *picture = new GifView(QStringLiteral(":/assets/images/200w.gif"), this);
    picture->setObjectName(QStringLiteral("offlinePicture"));
    picture->setFixedSize(200, 200);
    picture->setCornerRadius(16); // softens the picture's white square on a dark page
    column->addWidget(picture, 0, Qt::AlignHCenter);

    auto *heading = new QLabel(tr("No Internet Connection"), this);
    heading->setObjectName(QStringLiteral("offlineHeading"));
    heading->setFont(AppFonts::text(20, QFont::Bold));
    // The theme's text colour: the brand's dark text on a light page, white on a dark one.
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);

    auto *hint = new QLabel(tr("Please check your internet connection\nand try again"), this);
    hint->setObjectName(QStringLiteral("offlineHint"));
    hint->setProperty("role", QStringLiteral("muted"));
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addStretch(1);
}

} // namespace qmc
