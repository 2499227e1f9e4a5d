#pragma once

#include "AITools.h"
#include "WatchTimer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <set>

#include "RegistryStore.h"

// The welcome sheet's state: one row per AI tool found (or the chat apps
// when neither terminal tool is), which of them the user left out, putting
// the skill into the others on Continue, and the line about the programs the
// skill needs, with a way to install them and a watch that notices when
// they are there. The sheet only lays these out and calls the operations.
class FirstRunSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The store's login environment decides where the skill's programs are
    // looked for; without a store (or before it is captured) this process's.
    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // The rows in order, as maps: "tool" (its raw name), "name", "subtitle",
    // "control" ("switch", "connected" or ""), "on" and "switchLabel".
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool showsHeader READ showsHeader NOTIFY rowsChanged)
    Q_PROPERTY(bool showsPrerequisite READ showsPrerequisite NOTIFY prerequisiteChanged)
    // The system has no installer Imlet can ask: the command to run instead.
    Q_PROPERTY(bool showsInstallCommand READ showsInstallCommand NOTIFY prerequisiteChanged)
    Q_PROPERTY(QString installCommand READ installCommand CONSTANT)
    Q_PROPERTY(QString installError READ installError NOTIFY installErrorChanged)

public:
    // Answers once, on the main thread, whether the skill's programs run.
    using Checker = std::function<void(std::function<void(bool)> answer)>;
    // Starts installing them and returns at once; false when it could not.
    using Installer = std::function<bool(QString *error)>;

    // After "Install…", the programs are looked for this often, this many
    // times at most: half an hour.
    static constexpr std::chrono::seconds pollInterval{15};
    static constexpr int pollLimit = 120;

    explicit FirstRunSheetState(QObject *parent = nullptr);
    ~FirstRunSheetState() override;

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);

    // The folders the tools are looked for in; the statuses are read again.
    // The default is AITools' own, from the environment.
    void setTools(const AITools &tools);
    const AITools &tools() const { return m_tools; }
    void setChecker(Checker checker) { m_checker = std::move(checker); }
    void setInstaller(Installer installer) { m_installer = std::move(installer); }
    void setTimerMaker(WatchTimerMaker maker);

    // One per tool, in the order of AITools::allTools(); read when the state
    // is made and again after a Continue that failed.
    const QList<AITools::Status> &statuses() const { return m_statuses; }
    const std::set<AITools::Tool> &off() const { return m_off; }
    // The terminal tools found on this computer.
    QList<AITools::Status> presentSkillTools() const;
    // Those of them whose skill Imlet can add or bring up to date.
    QList<AITools::Status> toolsNeedingSkill() const;
    // The rows: the terminal tools found, else the chat apps.
    QList<AITools::Status> shownTools() const;
    bool hasCommandLineTools() const { return m_hasCommandLineTools; }

    QVariantList rows() const;
    bool showsHeader() const { return !toolsNeedingSkill().isEmpty(); }
    bool showsPrerequisite() const { return !presentSkillTools().isEmpty() && !m_hasCommandLineTools; }
    bool showsInstallCommand() const { return showsPrerequisite() && m_showsInstallCommand; }
    QString installCommand() const;
    QString installError() const { return m_installError; }

    // A row's switch: off leaves the tool out of Continue.
    Q_INVOKABLE void setToolOn(const QString &tool, bool on);
    void setToolOn(AITools::Tool tool, bool on);
    // When the sheet is shown: asks once whether the skill's programs are
    // there. Until the answer comes they count as there, so the line only
    // shows after a negative answer.
    Q_INVOKABLE void checkCommandLineTools();
    // Continue: puts the skill into every tool that needs it and was left
    // on, going on past a failure. True when the sheet may close; false
    // with the (last) failure in installError and the statuses read again.
    Q_INVOKABLE bool finish();
    // "Install…": asks the system to install the programs (or shows the
    // command to run when it cannot be asked), then looks for them every
    // pollInterval until they are there, pollLimit times at most.
    Q_INVOKABLE void installCommandLineTools();
    Q_INVOKABLE void copyInstallCommand();
    bool isPolling() const { return m_polls > 0; }

signals:
    void storeChanged();
    void rowsChanged();
    void prerequisiteChanged();
    void installErrorChanged();

private:
    EnvironmentMap environment() const;
    void readStatuses();
    void setHasCommandLineTools(bool has);
    void poll();
    // Asks the checker; only the answer to the latest question counts.
    void ask(std::function<void()> then);
    void setInstallError(const QString &error);

    QPointer<RegistryStore> m_store;
    AITools m_tools;
    QList<AITools::Status> m_statuses;
    std::set<AITools::Tool> m_off;
    bool m_hasCommandLineTools = true;
    bool m_showsInstallCommand = false;
    QString m_installError;

    Checker m_checker;
    Installer m_installer;
    WatchTimerMaker m_timerMaker;
    std::unique_ptr<WatchTimer> m_pollTimer;
    // How many waits of the watch after "Install…" have begun; 0 when it is
    // not watching.
    int m_polls = 0;
    quint64 m_watch = 0;
    quint64 m_questions = 0;
};
