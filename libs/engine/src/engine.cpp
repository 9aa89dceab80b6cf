/*
 * Works out where the app library lives, builds the messenger, view and context its entry
 * receives, and calls the entry once through run(). The messenger is a child of the engine. The
 * view starts without a parent so the host can adopt it, and the destructor deletes it only if
 * nobody did.
 */
#include "engine/engine.h"

#include "engine/app_context.h"
#include "engine/app_entry.h"
#include "engine/binary_messenger.h"
#include "engine/content_view.h"

#include <QDir>
#include <QLibrary>

namespace engine {

Project Project::fromProgramDirectory(const QString &programDirectory)
{
    // For "/opt/exam" this gives "/opt/exam/data" and the library base path
    // "/opt/exam/data/qmc_app", with no entry arguments.
    const QString data = QDir(programDirectory).filePath(QStringLiteral("data"));
    return {data, QDir(data).filePath(QStringLiteral("qmc_app")), {}};
}

Engine::Engine(Project project, QObject *parent)
    : QObject(parent), m_project(std::move(project)), m_messenger(new BinaryMessenger(this)), m_view(new ContentView)
{
    m_context = std::make_unique<AppContext>(m_messenger, m_view.data(), m_project.entryArguments);
}

Engine::~Engine()
{
    // A view nobody embedded is still ours.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

ContentView *Engine::view() const
{
    return m_view.data();
}

bool Engine::run()
{
    // QLibrary's destructor does not unload, so the library stays loaded after this local object
    // goes out of scope.
    QLibrary library(m_project.appLibraryPath);
    if (!library.load()) {
        m_error
            = QStringLiteral("Cannot load the app library %1: %2").arg(m_project.appLibraryPath, library.errorString());
        return false;
    }
    const auto entry = reinterpret_cast<AppEntryFunction>(library.resolve(QMC_APP_ENTRY_SYMBOL));
    if (!entry) {
        m_error = QStringLiteral("The app library %1 has no entry %2")
                      .arg(library.fileName(), QLatin1String(QMC_APP_ENTRY_SYMBOL));
        return false;
    }
    const int status = entry(m_context.get());
    if (status != 0) {
        m_error = QStringLiteral("The app library's entry failed with status %1").arg(status);
        return false;
    }
    // The QPointer is null if the entry deleted the view.
    if (!m_view) {
        m_error = QStringLiteral("The app library destroyed its view");
        return false;
    }
    return true;
}

} // namespace engine
