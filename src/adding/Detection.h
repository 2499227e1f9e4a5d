#pragma once

#include "ImletCategory.h"
#include "LaunchAction.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// What a dropped folder, file or link is and how it opens: the proposal the
// add sheet reveals and the review form edits. A plain value, made on a
// background thread and handed to the main thread.
struct Detection {
    // How the imlet opens: a way it already has, a start command a script
    // still has to be written for, or why none was found.
    struct Launch {
        enum class Kind { existing, newScript, unclear };

        static Launch existing(LaunchAction action) { return {Kind::existing, std::move(action), {}}; }
        static Launch newScript(QString command) { return {Kind::newScript, {}, std::move(command)}; }
        static Launch unclear(QString reason) { return {Kind::unclear, {}, std::move(reason)}; }

        Kind kind = Kind::unclear;
        // The way it opens, for `existing` only.
        LaunchAction action = LaunchAction::none();
        // The start command for `newScript`, the sentence shown for `unclear`.
        QString text;

        QString command() const { return kind == Kind::newScript ? text : QString(); }
        QString reason() const { return kind == Kind::unclear ? text : QString(); }
        bool operator==(const Launch &) const = default;
    };

    QString name;
    QString summary;
    // The project folder; for a single file, the folder holding it.
    QString projectPath;
    Launch launch;
    ImletCategory category = ImletCategory::app;
    std::optional<QString> iconPath;
    // Host and port without a scheme, such as "localhost:3000".
    std::optional<QString> expectedAddress;
    std::optional<QString> framework;
    std::optional<QString> gitBranch;
    QString source;
    // For a label of the review form, where its value came from.
    QMap<QString, QString> origins;
    // Short lines on what was found, in the order they are shown.
    QStringList findings;

    bool operator==(const Detection &) const = default;
};
