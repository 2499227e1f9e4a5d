#pragma once

#include "UpdateModel.h"
#include "UpdateEngine.h"
#include "UpdateUserDriver.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QQmlEngine;

// Where the update window and its alerts are put on screen; tests put a
// recording host in its place.
class UpdateWindowHost
{
public:
    virtual ~UpdateWindowHost() = default;
    // Shows the window over `model`, making it when there is none; in front,
    // and active when `activate`.
    virtual void show(UpdateModel &model, bool activate) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // A modal alert with one "OK"; `done` runs once it is closed.
    virtual void alert(const QString &title, const QString &text, std::function<void()> done) = 0;
    // Set by the driver: the user closed the window.
    std::function<void()> userClosed;
};

// The update window and its QML Window, made from UpdateWindow.qml.
class QmlUpdateWindowHost : public UpdateWindowHost
{
public:
    QmlUpdateWindowHost();
    ~QmlUpdateWindowHost() override;
    void show(UpdateModel &model, bool activate) override;
    void close() override;
    bool isOpen() const override;
    void alert(const QString &title, const QString &text, std::function<void()> done) override;

private:
    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QObject> m_window;
};

// Answers every request of the update engine with the update window's
// screens. A request's reply, cancellation or close answer reaches the
// engine at most once: every path clears `armed` before it answers, so a
// button after a close, or a close after a button, answers nothing.
class ImletUserDriver : public QObject, public UpdateUserDriver
{
    Q_OBJECT

public:
    ImletUserDriver(QString currentVersion, QString currentBuild, std::unique_ptr<UpdateWindowHost> host,
                    QObject *parent = nullptr);

    QPointer<UpdateEngine> updater;
    UpdateModel &model() { return m_model; }
    UpdateWindowHost &host() { return *m_host; }
    bool armed() const { return m_armed; }

    void show(UpdateModel::Screen screen, std::optional<UpdateItem> item = std::nullopt, bool ready = false);
    void closeWindow();
    void fireOnClose();
    void showAlert(const QString &title, const QString &text, std::function<void()> then);

    void showUpdatePermissionRequest(std::function<void(bool, bool)> reply) override;
    void showUserInitiatedUpdateCheck(std::function<void()> cancel) override;
    void dismissUserInitiatedUpdateCheck() override;
    void showUpdateFound(const UpdateItem &item, State state, std::function<void(Choice)> reply) override;
    void showUpdateNotFound(std::function<void()> acknowledge) override;
    void showUpdaterError(const QString &description, std::function<void()> acknowledge) override;
    void showDownloadInitiated(std::function<void()> cancel) override;
    void showDownloadDidReceiveExpectedContentLength(quint64 length) override;
    void showDownloadDidReceiveData(quint64 length) override;
    void showDownloadDidStartExtractingUpdate() override;
    void showExtractionReceivedProgress(double fraction) override;
    void showReadyToInstallAndRelaunch(std::function<void(Choice)> reply) override;
    void showInstallingUpdate() override;
    void showUpdateInstalledAndRelaunched(bool relaunched, std::function<void()> acknowledge) override;
    void showUpdateInFocus() override;
    void dismissUpdateInstallation() override;

private:
    void setCancel(std::function<void()> cancel);

    QString m_currentVersion;
    UpdateModel m_model;
    std::unique_ptr<UpdateWindowHost> m_host;
    bool m_armed = false;
    std::function<void()> m_onClose = [] {};
    bool m_userInitiated = false;
};
