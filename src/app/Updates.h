#pragma once

#include "FeedReader.h"
#include "ImletUserDriver.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class Defaults;
class QJSEngine;
class QQmlEngine;
class SharingPause;

// Keeps Imlet current from its signed update feed. A build without a feed
// address and key has nothing to check, and goes on without updates.
class Updates : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool configured READ configured CONSTANT)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks WRITE setAutomaticallyChecks NOTIFY automaticSettingsChanged)
    Q_PROPERTY(bool automaticallyDownloads READ automaticallyDownloads WRITE setAutomaticallyDownloads NOTIFY automaticSettingsChanged)
    // "Imlet 2.3 (57)"
    Q_PROPERTY(QString versionLabel READ versionLabel CONSTANT)
    Q_PROPERTY(QString footer READ footer CONSTANT)

public:
    // What the build says about updates (CMake settings).
    struct BuildSettings {
        QString feedURL;
        QString publicKeys;
        QString version;
        QString build;
        QString signer;
    };
    static BuildSettings builtIn();

    static Updates &shared();
    static Updates *create(QQmlEngine *, QJSEngine *);
    // The instance engines made from now on show instead of shared(); null
    // goes back to shared(). For tests that drive the section.
    static void setQmlInstance(Updates *updates);

    // Tests make their own, with a throwaway authority for their server and
    // a window host that draws nothing.
    Updates(BuildSettings build, Defaults &defaults, SharingPause &pause, QList<QSslCertificate> trusted = {},
            std::unique_ptr<UpdateWindowHost> host = {}, QObject *parent = nullptr);
    ~Updates() override;

    // Whether this build names an update feed: an https address and a key.
    static bool isConfigured();
    bool configured() const;
    static QString versionText(const QString &version, const QString &build);
    static QString versionText();
    QString versionLabel() const;
    QString footer() const;

    // Starts the scheduled checks once; nothing in a build without a feed.
    void start();
    // A check the user asked for, shown with the update window.
    Q_INVOKABLE void checkNow();
    bool canCheck() const { return m_canCheck; }
    bool automaticallyChecks();
    void setAutomaticallyChecks(bool on);
    bool automaticallyDownloads();
    void setAutomaticallyDownloads(bool on);

    // The engine, made on first use and kept; null until then.
    UpdateEngine *existingUpdater() const { return m_updater; }
    UpdateEngine &updater();
    ImletUserDriver *driver() const { return m_driver; }
    FeedReader &feedReader() { return m_feedReader; }

    // How "Install & Restart" quits; the application's quit road.
    void setQuitForInstall(std::function<void()> quit);
    // From the application's last moments: installs what is staged.
    void finishAtQuit();
    // Applied to the engine's settings when it is made; tests point the
    // install somewhere of their own with it.
    std::function<void(UpdateEngine::Settings &)> adjustSettings;

    // This process was started by "Install & Restart".
    void setRelaunched(bool relaunched) { m_relaunched = relaunched; }

signals:
    void canCheckChanged();
    void automaticSettingsChanged();

private:
    BuildSettings m_build;
    Defaults &m_defaults;
    FeedReader m_feedReader;
    QList<QSslCertificate> m_trusted;
    std::unique_ptr<UpdateWindowHost> m_host;
    QPointer<ImletUserDriver> m_driver;
    QPointer<UpdateEngine> m_updater;
    std::function<void()> m_quitForInstall;
    bool m_canCheck = false;
    bool m_started = false;
    bool m_relaunched = false;
};
