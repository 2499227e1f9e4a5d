#pragma once

#include "UpdateFeed.h"
#include "UpdateUserDriver.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class Defaults;
class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

// Keeps a per-user install current from a signed feed. The feed and its
// detached signature come over HTTPS with certificate checks; nothing in the
// feed is used before the signature checks out against a built-in key. An
// update is downloaded into the cache, checked against the signed length and
// SHA-256, unpacked beside the running build and switched to by replacing
// the `current` link in one rename, at quit.
class UpdateEngine : public QObject
{
    Q_OBJECT

public:
    static constexpr char automaticallyChecksKey[] = "updates/automaticallyChecks";
    static constexpr char automaticallyDownloadsKey[] = "updates/automaticallyDownloads";
    static constexpr char lastCheckKey[] = "updates/lastCheck";
    static constexpr char skippedBuildKey[] = "updates/skippedBuild";

    struct Settings {
        QUrl feedURL;
        QList<QByteArray> publicKeys;
        QString version;
        qint64 build = 0;
        QString arch;
        // ~/.local/opt/imlet: one folder per build and the `current` link.
        QString installRoot;
        // Where downloads are staged ($XDG_CACHE_HOME/Imlet/Updates).
        QString downloadFolder;
        // False when Imlet runs from a place it cannot replace (a system
        // package): then every item is only shown, never installed.
        bool canInstall = true;
        // The program to start after an install, inside a build's folder.
        QString program = "bin/imlet-app";
        // Whether the new build waits for this process to end first.
        bool waitForExit = true;
    };

    // `trustedCertificates`, when given, are the only authorities the
    // connections accept; otherwise the system's are used.
    UpdateEngine(Settings settings, Defaults &defaults, UpdateUserDriver &driver,
                 QList<QSslCertificate> trustedCertificates = {}, QObject *parent = nullptr);
    ~UpdateEngine() override;

    // An https feed and at least one 32-byte key.
    static bool isConfigured(const QUrl &feedURL, const QList<QByteArray> &publicKeys);
    static QString userAgent(const QString &version, qint64 build);
    // Whether a scheduled check is due: never checked, a day passed, or the
    // clock stands before the last check.
    static bool checkIsDue(const std::optional<QDateTime> &lastCheck, const QDateTime &now);

    // Asks for permission once, then checks on the schedule. False, with
    // `error`, when the engine cannot run.
    bool start(QString *error = nullptr);
    // A check the user asked for, shown with the driver's screens.
    void checkForUpdates();
    void checkInBackground();
    bool canCheck() const { return !m_busy && m_started; }

    bool automaticallyChecks() const;
    void setAutomaticallyChecks(bool on);
    bool automaticallyDownloads() const;
    void setAutomaticallyDownloads(bool on);

    // How "Install & Restart" leaves: the quit road of the application,
    // which ends by calling finishAtQuit().
    void setQuitForInstall(std::function<void()> quit) { m_quitForInstall = std::move(quit); }
    // At quit: switches `current` to a staged build when the user chose to
    // install it or automatic installs are on, and starts the new build with
    // --relaunched after "Install & Restart". False when the switch failed.
    bool finishAtQuit();
    // The new process tells its driver the update is in.
    void reportRelaunched();

    std::optional<qint64> stagedBuild() const { return m_staged; }
    QString buildFolder(qint64 build) const;
    QString currentLink() const;

signals:
    // Every feed whose signature checked out, with its items in feed order.
    void feedLoaded(const QList<UpdateItem> &items);
    void canCheckChanged();
    void automaticSettingsChanged();

private:
    void runCheck(bool userInitiated);
    void endFlow();
    void fail(const QString &description);
    QNetworkReply *get(const QUrl &url);
    void feedArrived(quint64 flow, const QByteArray &feed);
    void offer(const UpdateItem &item);
    void download(const UpdateItem &item);
    void downloadFinished(quint64 flow, const UpdateItem &item);
    void extract(const UpdateItem &item, const QString &archive);
    void askToInstall();
    void setBusy(bool busy);
    bool switchCurrent(qint64 build);

    Settings m_settings;
    Defaults &m_defaults;
    UpdateUserDriver &m_driver;
    QList<QSslCertificate> m_trusted;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QTimer m_schedule;
    std::function<void()> m_quitForInstall;
    bool m_started = false;
    bool m_busy = false;
    bool m_userInitiated = false;
    bool m_silent = false;
    // Whether this flow has shown the user anything, and whether the check
    // screen is still up.
    bool m_shown = false;
    bool m_checking = false;
    bool m_relaunch = false;
    // Each flow has a number; answers for an older one are dropped.
    quint64 m_flow = 0;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_archive;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    quint64 m_received = 0;
    std::optional<qint64> m_staged;
};
