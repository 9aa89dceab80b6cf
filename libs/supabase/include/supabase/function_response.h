#pragma once

#include <QJsonValue>

namespace supabase {

// A 2xx reply of a function: JSON bodies decoded, other bodies as text.
struct FunctionResponse
{
    int status = 0;
    QJsonValue data;
};

} // namespace supabase
