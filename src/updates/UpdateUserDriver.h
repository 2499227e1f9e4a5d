#pragma once

#include "UpdateFeed.h"

#include <QString>

#include <functional>

// What the engine asks of the user, one request at a time, in the order a
// flow takes: check, found, download, extraction, ready, installing. Every
// reply and cancellation it hands over is honoured at most once; later
// calls do nothing.
class UpdateUserDriver
{
public:
    enum class Choice {
        install,
        skip,
        dismiss,
    };
    enum class Stage {
        notDownloaded,
        downloaded,
        installing,
    };
    struct State {
        bool userInitiated = false;
        Stage stage = Stage::notDownloaded;
    };

    virtual ~UpdateUserDriver() = default;

    // Whether automatic checks may run, and whether a system profile may go
    // with them.
    virtual void showUpdatePermissionRequest(std::function<void(bool automaticChecks, bool sendProfile)> reply) = 0;
    virtual void showUserInitiatedUpdateCheck(std::function<void()> cancel) = 0;
    virtual void dismissUserInitiatedUpdateCheck() = 0;
    virtual void showUpdateFound(const UpdateItem &item, State state, std::function<void(Choice)> reply) = 0;
    virtual void showUpdateNotFound(std::function<void()> acknowledge) = 0;
    virtual void showUpdaterError(const QString &description, std::function<void()> acknowledge) = 0;
    virtual void showDownloadInitiated(std::function<void()> cancel) = 0;
    virtual void showDownloadDidReceiveExpectedContentLength(quint64 length) = 0;
    virtual void showDownloadDidReceiveData(quint64 length) = 0;
    virtual void showDownloadDidStartExtractingUpdate() = 0;
    virtual void showExtractionReceivedProgress(double fraction) = 0;
    virtual void showReadyToInstallAndRelaunch(std::function<void(Choice)> reply) = 0;
    virtual void showInstallingUpdate() = 0;
    virtual void showUpdateInstalledAndRelaunched(bool relaunched, std::function<void()> acknowledge) = 0;
    virtual void showUpdateInFocus() = 0;
    virtual void dismissUpdateInstallation() = 0;
};
