#pragma once

#include "engine/engine_export.h"

#include <QByteArrayList>

namespace engine {

class BinaryMessenger;
class ContentView;

// What the engine hands the app library's entry: the messenger to talk to the host, the view
// to draw into and the program's arguments (without the program name, UTF-8).
class QMC_ENGINE_EXPORT AppContext
{
public:
    AppContext(BinaryMessenger *messenger, ContentView *view, QByteArrayList arguments);

    BinaryMessenger *messenger() const { return m_messenger; }
    ContentView *view() const { return m_view; }
    const QByteArrayList &arguments() const { return m_arguments; }

private:
    BinaryMessenger *m_messenger = nullptr;
    ContentView *m_view = nullptr;
    QByteArrayList m_arguments;
};

} // namespace engine
