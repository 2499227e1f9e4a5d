#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The link "imlet" in a bin folder that makes the command-line helper
// reachable from a shell. It points at the installed helper, so the helper
// updates with the application. Only folders the user can already write are
// used; nothing asks for a password. Every answer is read from the file
// system at the moment of the call.
class HelperLink
{
public:
    inline static const QString kLinkName = QStringLiteral("imlet");
    // What the stored target text of one of our links ends with, whatever
    // prefix the application was installed under (or moved from).
    inline static const QString kHelperSuffix = QStringLiteral("libexec/imlet/imlet");
    inline static const QString kHomebrewBin = QStringLiteral("/opt/homebrew/bin");
    inline static const QString kLocalBin = QStringLiteral("/usr/local/bin");
    static constexpr std::chrono::milliseconds kPathTestLimit{5000};

    struct Setup {
        // The helper the link points at.
        QString helperPath;
        // Where a link may go, in order; the last one is the fallback, made
        // when it is missing.
        QStringList binFolders;
        // The login shell of the PATH test.
        QString shell;
        std::chrono::milliseconds pathTestLimit = kPathTestLimit;
    };

    // The helper beside this application, "/opt/homebrew/bin",
    // "/usr/local/bin", ~/.local/bin and the user's login shell.
    static Setup systemSetup();

    HelperLink();
    explicit HelperLink(Setup setup);

    QString helperPath() const { return m_setup.helperPath; }
    // The helper exists and the user may run it.
    bool isBundled() const;
    QStringList binFolders() const { return m_setup.binFolders; }

    // The first bin folder's "imlet" that is one of our links (the link
    // itself, not its target). A link counts by its stored target text
    // alone, so one left dangling by a moved or removed install is found
    // too, and can be replaced.
    std::optional<QString> installedLink() const;

    struct Result {
        // The new link's path on success.
        QString link;
        // A sentence for the user; empty on success.
        QString error;
        bool ok() const { return error.isEmpty(); }
    };

    // Removes our old link, then links "imlet" in the first writable bin
    // folder, or in the fallback folder (made when missing). An entry of that
    // name that is not ours is never replaced. When a step after the removal
    // fails, no link is left.
    Result install() const;
    // Removes `installedLink()`; without one it does nothing and succeeds.
    Result uninstall() const;

    // Whether `folder` is, character for character, one of the entries of
    // PATH as the user's login shell sets it. The shell's profile is the
    // user's own code and may hang, so the test is bounded; a shell that
    // cannot be started or does not answer in time counts as "on PATH", so
    // no advice is given on a guess. Blocks for up to `pathTestLimit`.
    bool isOnPath(const QString &folder) const;

    // The PATH test's reading of a shell's output.
    static bool pathListsFolder(const QByteArray &shellOutput, const QString &folder);

private:
    Setup m_setup;
};
