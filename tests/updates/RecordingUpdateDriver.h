/*
 * Lets a test play the user of an updater. A request adds a word to calls, keeps the callback that
 * came with it and returns without answering. The test waits until saw() finds the word, looks at
 * the kept item, state or error, and then invokes the callback to move the updater on.
 */
#pragma once

#include "UpdateUserDriver.h"

#include <QStringList>

// Writes down every request in order and keeps the last reply of each kind,
// so a test answers as a user would, when it chooses.
class RecordingUpdateDriver : public UpdateUserDriver
{
public:
    QStringList calls;
    UpdateItem foundItem;
    State foundState;
    QString error;
    quint64 expected = 0;
    // A running sum of chunk sizes, while expected holds just the last announced length. Nothing
    // here resets either, so a test that starts over assigns a fresh driver.
    quint64 received = 0;
    // Empty until the matching request arrives. Invoking an empty std::function throws
    // std::bad_function_call, so wait for the word in calls first.
    std::function<void(bool, bool)> permission;
    std::function<void()> cancelCheck;
    std::function<void()> cancelDownload;
    std::function<void(Choice)> found;
    std::function<void(Choice)> ready;
    // Shared by the not-found, error and relaunched requests, so the latest of them replaces the
    // callback before it.
    std::function<void()> acknowledge;

    bool saw(const QString &call) const { return calls.contains(call); }

    void showUpdatePermissionRequest(std::function<void(bool, bool)> reply) override
    {
        calls << "permission";
        permission = std::move(reply);
    }
    void showUserInitiatedUpdateCheck(std::function<void()> cancel) override
    {
        calls << "checking";
        cancelCheck = std::move(cancel);
    }
    void dismissUserInitiatedUpdateCheck() override { calls << "check over"; }
    void showUpdateFound(const UpdateItem &item, State state, std::function<void(Choice)> reply) override
    {
        calls << "found";
        foundItem = item;
        foundState = state;
        found = std::move(reply);
    }
    void showUpdateNotFound(std::function<void()> ack) override
    {
        calls << "not found";
        acknowledge = std::move(ack);
    }
    void showUpdaterError(const QString &description, std::function<void()> ack) override
    {
        calls << "error";
        error = description;
        acknowledge = std::move(ack);
    }
    void showDownloadInitiated(std::function<void()> cancel) override
    {
        calls << "downloading";
        cancelDownload = std::move(cancel);
    }
    // Length and data reports stay out of calls, so exact comparisons of that list don't depend on
    // how many chunks arrive.
    void showDownloadDidReceiveExpectedContentLength(quint64 length) override { expected = length; }
    void showDownloadDidReceiveData(quint64 length) override { received += length; }
    void showDownloadDidStartExtractingUpdate() override { calls << "extracting"; }
    void showExtractionReceivedProgress(double) override {}
    void showReadyToInstallAndRelaunch(std::function<void(Choice)> reply) override
    {
        calls << "ready";
        ready = std::move(reply);
    }
    void showInstallingUpdate() override { calls << "installing"; }
    void showUpdateInstalledAndRelaunched(bool, std::function<void()> ack) override
    {
        calls << "relaunched";
        acknowledge = std::move(ack);
    }
    void showUpdateInFocus() override { calls << "focus"; }
    void dismissUpdateInstallation() override { calls << "dismiss installation"; }
};
