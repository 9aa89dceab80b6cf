#pragma once

#include <QString>

#include <stdexcept>

namespace qmc {

// Nobody on the other end of a method channel handles the method.
class MissingPluginException : public std::runtime_error
{
public:
    MissingPluginException(const QString &method, const QString &channel)
        : std::runtime_error(
            QStringLiteral("MissingPluginException(No implementation found for method %1 on channel %2)")
                .arg(method, channel)
                .toStdString())
    { }
};

} // namespace qmc
