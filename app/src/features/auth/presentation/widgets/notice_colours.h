#pragma once

#include <QColor>

namespace qmc {

// The colours of the account pages' outcome notices.
struct NoticeColours
{
    static QColor error() { return QColor(0xFFF44336); }
    static QColor success() { return QColor(0xFF4CAF50); }
};

} // namespace qmc
