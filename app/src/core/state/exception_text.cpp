/*
 * Turns a stored exception into display text by rethrowing it and catching by type; a null pointer
 * and an unrecognised type both give "Unknown error".
 */
#include "core/state/exception_text.h"

#include <QDebug>

namespace qmc {

QString exceptionText(std::exception_ptr exception)
{
    if (!exception)
        return QStringLiteral("Unknown error");
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (const QString &error) {
        return error;
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void logUnhandledException(const char *where, std::exception_ptr exception)
{
    // noquote() keeps the message from being wrapped in quotes.
    qWarning().noquote() << QStringLiteral("Error in %1: %2").arg(QLatin1String(where), exceptionText(exception));
}

} // namespace qmc
