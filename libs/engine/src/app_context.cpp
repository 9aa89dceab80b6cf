/*
 * Stores the messenger, view and arguments handed to the app's entry.
 */
#include "engine/app_context.h"

namespace engine {

AppContext::AppContext(BinaryMessenger *messenger, ContentView *view, QByteArrayList arguments)
    : m_messenger(messenger), m_view(view), m_arguments(std::move(arguments))
{ }

} // namespace engine
