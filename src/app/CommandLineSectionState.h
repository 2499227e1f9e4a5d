#pragma once

#include "HelperLink.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The settings' command-line rows: the "imlet" link on PATH, installed and
// removed through HelperLink. The link itself is the truth, read again after
// each action. The PATH test starts the user's login shell, whose profile may
// wait for ever, so it runs on a worker thread and its advice arrives later;
// a shell that does not answer in time gives none.
class CommandLineSectionState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // "idle", "working" (installing) or "done" (just installed).
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool hasLink READ hasLink NOTIFY changed)
    // The link's path with "~" for the home folder.
    Q_PROPERTY(QString linkText READ linkText NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)
    // The helper is there to be linked.
    Q_PROPERTY(bool canInstall READ canInstall CONSTANT)
    // The terminal the user chose, else "Terminal".
    Q_PROPERTY(QString terminalName READ terminalName CONSTANT)
    // A PATH test is still waiting for the login shell.
    Q_PROPERTY(bool checkingPath READ checkingPath NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kInstallDelay{500};
    static constexpr std::chrono::milliseconds kDoneShown{2000};

    // Where sections made from now on put the link; nothing goes back to
    // the system's folders and shell.
    static void setSetup(std::optional<HelperLink::Setup> setup);

    explicit CommandLineSectionState(QObject *parent = nullptr);
    CommandLineSectionState(HelperLink link, QObject *parent = nullptr);

    QString phase() const;
    bool hasLink() const { return m_link.has_value(); }
    QString linkText() const;
    QString note() const { return m_note; }
    QString problem() const { return m_problem; }
    bool copied() const { return m_copied; }
    bool canInstall() const { return m_helper.isBundled(); }
    QString terminalName() const;
    bool checkingPath() const { return m_pathTests > 0; }

    Q_INVOKABLE void install();
    Q_INVOKABLE void remove();
    // Puts "imlet list" on the clipboard.
    Q_INVOKABLE void copy();

    // `path` with "~" in place of the home folder.
    static QString withTilde(const QString &path);

signals:
    void changed();

private:
    enum class Phase { idle, working, done };

    void finishInstall();
    void testPath(const QString &link);

    HelperLink m_helper;
    std::optional<QString> m_link;
    Phase m_phase = Phase::idle;
    QString m_note;
    QString m_problem;
    bool m_copied = false;
    int m_pathTests = 0;
};
