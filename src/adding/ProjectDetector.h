#pragma once

#include "Detection.h"

#include <QString>
#include <QStringList>

#include <optional>

// Recognising how a project folder, a single file or a web link opens, from
// the file system alone: nothing is run, nothing is written, no network is
// used. Every operation keeps no state, never fails and may run on any thread.
namespace ProjectDetector {

// The plan of the package rule.
struct NodeLaunch {
    QString command;
    // The run line, such as "npm run dev".
    QString script;
    std::optional<QString> framework;
    std::optional<QString> address;
    std::optional<QString> name;
    std::optional<QString> description;
    bool operator==(const NodeLaunch &) const = default;
};

// The plan of the Python rule.
struct PythonLaunch {
    QString command;
    // The entry file's name.
    QString file;
    QString framework;
    std::optional<QString> address;
    bool operator==(const PythonLaunch &) const = default;
};

// Anything dropped or chosen: folders go to the folder rules, everything else
// (files, application bundles, paths that do not exist) to the file rules.
Detection detect(const QString &path);
Detection detectFolder(const QString &folder);
Detection detectFile(const QString &path);

// The folder's entry names, hidden ones included, sorted by code point so
// that "the first README" is the same on every file system; empty when the
// folder cannot be listed.
QStringList listing(const QString &folder);

std::optional<NodeLaunch> nodeLaunch(const QString &folder, const QStringList &files);
std::optional<PythonLaunch> pythonLaunch(const QString &folder, const QStringList &files);

QString prettyName(const QString &raw);
// "Claude Code", "Codex" or "Other".
QString source(const QString &folder);
std::optional<QString> readmeDescription(const QString &text);
std::optional<QString> gitDirectory(const QString &folder);
// The current branch, or "detached".
std::optional<QString> gitBranch(const QString &folder);
std::optional<QString> findIcon(const QString &folder);
// The same with the folder's listing already read.
std::optional<QString> findIcon(const QString &folder, const QStringList &files);

// The web address to use for typed or pasted text, or none when the text is
// not taken for a web link.
std::optional<QString> normalizedLink(const QString &text);
std::optional<Detection> detectLink(const QString &text);
// A fetched page's title shortened into a name for the imlet at `link`.
QString cleanTitle(const QString &title, const QString &link);

} // namespace ProjectDetector
