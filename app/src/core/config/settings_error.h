#pragma once

#include <QString>

#include <stdexcept>

namespace qmc {

// The installation's settings are missing, unreadable or incomplete. The text says which file
// or variable is at fault and how to fix it; the start-up failure page shows it as is.
class SettingsError : public std::runtime_error
{
public:
    explicit SettingsError(const QString &message) : std::runtime_error(message.toStdString()) { }
};

} // namespace qmc
