#pragma once

#include <QString>

// Opening Imlet at login: one desktop entry in the user's autostart folder,
// which the session starts at login with "--autostart". The entry is the
// whole truth; nothing about it is remembered elsewhere, so a change made in
// the desktop's own settings shows the next time the status is read.
class Autostart
{
public:
    // $XDG_CONFIG_HOME/autostart/imlet.desktop.
    static QString defaultPath();

    explicit Autostart(QString entryPath = defaultPath());

    QString entryPath() const { return m_entryPath; }

    // The entry exists, is not hidden and is not switched off.
    bool isEnabled() const;

    struct Result {
        bool ok = false;
        QString error; // the system's reason, for the log; never shown as is
    };

    // Writes the entry, atomically, to start `application` with
    // "--autostart".
    Result enable(const QString &application) const;
    // Deletes the entry; an entry that is not there is no failure.
    Result disable() const;

private:
    QString m_entryPath;
};
