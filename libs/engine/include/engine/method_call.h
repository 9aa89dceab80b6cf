#pragma once

#include <QString>
#include <QVariant>

namespace engine {

// One call on a method channel: the method's name and its arguments (an invalid QVariant when
// the call has none).
struct MethodCall
{
    QString method;
    QVariant arguments;

    bool operator==(const MethodCall &) const = default;
};

} // namespace engine
