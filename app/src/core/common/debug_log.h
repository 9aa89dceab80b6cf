#pragma once

#include <QDebug>
#include <QString>

namespace qmc {

// The app's console lines ("DEBUG: …"), written unquoted. Callers never pass passwords, tokens
// or codes: these lines end up in whatever collects the program's output.
inline void debugLog(const QString &line)
{
    qInfo().noquote() << line;
}

} // namespace qmc
