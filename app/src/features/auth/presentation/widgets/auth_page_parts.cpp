/*
 * Builds the shared page pieces. Both putInScrollArea and withBackBar install a new layout on the
 * widget they are given, so a widget used with withBackBar must receive its scroll area through
 * the returned body.
 */
#include "features/auth/presentation/widgets/auth_page_parts.h"

#include "core/router/router.h"
#include "core/ui/app_bar.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qmc {

QLabel *AuthPageParts::heading(const QString &text, int pixelSize, bool bold, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Bold gives weight 700 and otherwise 600, so no heading uses normal weight.
    QString css = QStringLiteral("font-size: %1px; font-weight: %2;").arg(pixelSize).arg(bold ? 700 : 600);
    // An invalid colour, such as a default-constructed {}, adds no colour rule, so the inherited
    // style applies.
    if (colour.isValid())
        css += QStringLiteral(" color: %1;").arg(colour.name(QColor::HexArgb));
    label->setStyleSheet(css);
    return label;
}

QLabel *AuthPageParts::mutedLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("muted"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

void AuthPageParts::putInScrollArea(QWidget *page, QWidget *content)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget follows the viewport width, which together with the horizontal bar kept
    // off makes the content wrap instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Turning off background filling on both the viewport and the content lets the page's styled
    // background show through.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    layout->addWidget(scroll);
}

QWidget *AuthPageParts::withBackBar(QWidget *page, const QString &title)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new AppBar(title, page);
    bar->setBackVisible(true);
    // The page is the context object, so the connection ends when the page is destroyed; when the
    // page has no router, the arrow does nothing.
    QObject::connect(bar, &AppBar::backRequested, page, [page] {
        if (Router *router = Router::of(page))
            router->pop();
    });
    layout->addWidget(bar);
    auto *body = new QWidget(page);
    layout->addWidget(body, 1);
    return body;
}

} // namespace qmc
