#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace qmc {

// Small pieces the account pages share: headings in the sizes and colours of their design.
class AuthPageParts
{
public:
    static QLabel *heading(const QString &text, int pixelSize, bool bold, const QColor &colour, QWidget *parent);
    static QLabel *mutedLine(const QString &text, QWidget *parent);
    // Wraps `content` in a borderless vertical scroll area filling `page`.
    static void putInScrollArea(QWidget *page, QWidget *content);
};

} // namespace qmc
