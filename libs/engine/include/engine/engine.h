#pragma once

#include "engine/engine_export.h"

#include <QByteArrayList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace engine {

class AppContext;
class BinaryMessenger;
class ContentView;

// Where the engine finds the app: the "data" folder beside the program and the app library in it.
struct QMC_ENGINE_EXPORT Project
{
    QString dataDirectory;
    // The library's path without platform prefix or suffix ("data/qmc_app" finds libqmc_app.so
    // and qmc_app.dll alike).
    QString appLibraryPath;
    QByteArrayList entryArguments;

    static Project fromProgramDirectory(const QString &programDirectory);
};

// Loads the app library and runs its entry against a messenger and a content view owned here.
// The library stays loaded for the life of the process: its widgets and code may still be in use
// while Qt tears down.
class QMC_ENGINE_EXPORT Engine : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Engine)

public:
    explicit Engine(Project project, QObject *parent = nullptr);
    ~Engine() override;

    // Loads the library and calls its entry. False, with errorString(), when the library is
    // missing, has no entry, or the entry reports failure.
    bool run();
    QString errorString() const { return m_error; }

    BinaryMessenger *messenger() const { return m_messenger; }
    // Created by the engine; whoever embeds it (the host window) may take ownership.
    ContentView *view() const;

private:
    Project m_project;
    BinaryMessenger *m_messenger = nullptr;
    QPointer<ContentView> m_view;
    std::unique_ptr<AppContext> m_context;
    QString m_error;
};

} // namespace engine
