/*
 * Paints the offline banner as a 90% opaque red fill behind a centred row: a white wifi-off icon
 * and bold white text. The translucent-background attribute lets that alpha blend with whatever
 * lies underneath. Each showEvent starts the entrance animation.
 */
#include "core/common/widgets/no_internet_widget.h"

#include "core/theme/app_fonts.h"
#include "core/ui/entrance_animation.h"
#include "core/ui/icon_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qmc {

NoInternetWidget::NoInternetWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("noInternetBanner"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(tr("No Internet Error"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    row->addStretch(1);
    auto *icon = new IconView(QStringLiteral("wifi_off"), 16, this);
    icon->setColour(Qt::white);
    row->addWidget(icon);
    auto *text = new QLabel(tr("No Internet Error"), this);
    text->setObjectName(QStringLiteral("noInternetText"));
    text->setFont(AppFonts::text(12, QFont::Bold));
    text->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(text);
    row->addStretch(1);
}

void NoInternetWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor red(Qt::red);
    red.setAlphaF(0.9f);
    p.fillRect(rect(), red);
}

void NoInternetWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The start offset is minus the current height, so a banner 30 pixels tall starts exactly one
    // banner height above its place. The overlay sets that height with place() before calling
    // show().
    EntranceAnimation::play(this, EntranceAnimation::slideFrom(QPointF(0, -height()), 0, entranceMs));
}

} // namespace qmc
