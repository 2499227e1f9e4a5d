#pragma once

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class LinkRouter;
class QQmlApplicationEngine;
class QQuickWindow;
class RegistryStore;
class SingleInstance;
class TerminationSignals;

// The application's own behaviour around its windows: it owns the one
// registry store for the life of the process, runs the launch sequence, routes
// the links it is asked to open and does the work of quitting.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Becomes the one running Imlet, or hands `arguments` to the one that
    // runs. Returns the exit status to leave with when this process is not
    // to go on, nothing when it is Imlet.
    std::optional<int> claimInstance(const QStringList &arguments);

    // Creates the store and the main window and starts every service.
    bool didFinishLaunching(const QStringList &arguments);

    RegistryStore *store() const { return m_store.get(); }

    // Shows the main window and brings the application to the front.
    void reopen();

private:
    void willTerminate();

    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<TerminationSignals> m_termination;
    std::unique_ptr<RegistryStore> m_store;
    std::unique_ptr<LinkRouter> m_router;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};
