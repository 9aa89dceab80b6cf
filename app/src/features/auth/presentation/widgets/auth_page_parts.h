#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace qmc {

// Small pieces the account pages share: headings in the sizes and colours of their design, and
// the frame of the pages that are pushed over the sign-in page.
class AuthPageParts
{
public:
    static QLabel *heading(const QString &text, int pixelSize, bool bold, const QColor &colour, QWidget *parent);
    static QLabel *mutedLine(const QString &text, QWidget *parent);
    // Wraps `content` in a borderless vertical scroll area filling `page`.
    static void putInScrollArea(QWidget *page, QWidget *content);
    // Lays out `page` as an app bar titled `title`, whose back arrow pops the page, over a body
    // that fills the rest; returns the body.
    static QWidget *withBackBar(QWidget *page, const QString &title);
};

} // namespace qmc
