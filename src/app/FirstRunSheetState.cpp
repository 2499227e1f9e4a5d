/*
 * Backs the first-run sheet, which offers to add the Imlet skill to the AI tools found and to
 * install the command line tools. Tool statuses are read into a snapshot from which the rows and
 * the list of tools needing the skill are derived; finish() installs the skill for those left
 * switched on. Separately, installCommandLineTools() starts the installer and a watch that
 * alternates between a timer and an asynchronous check until the tools appear or the poll limit is
 * reached.
 */
#include "FirstRunSheetState.h"

#include "Clipboard.h"
#include "QtWatchTimer.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QVariantMap>

#include <algorithm>

// The checker and installer call environment() when they run, not here, so they use the store set
// later.
FirstRunSheetState::FirstRunSheetState(QObject *parent)
    : QObject(parent)
    // The check's programs belong to the application, not to the sheet: a
    // sheet closed while they run neither kills them nor hears the answer.
    , m_checker([this](std::function<void(bool)> answer) {
        AITools::hasCommandLineTools(environment(), QCoreApplication::instance(), std::move(answer));
    })
    , m_installer([this](QString *error) { return AITools::installCommandLineTools(environment(), error); })
    , m_timerMaker(QtWatchTimer::maker())
{
    readStatuses();
}

FirstRunSheetState::~FirstRunSheetState() = default;

void FirstRunSheetState::setStore(RegistryStore *store)
{
    if (store == m_store)
        return;
    m_store = store;
    emit storeChanged();
}

void FirstRunSheetState::setTools(const AITools &tools)
{
    m_tools = tools;
    readStatuses();
}

void FirstRunSheetState::setTimerMaker(WatchTimerMaker maker)
{
    m_timerMaker = std::move(maker);
    // A timer from the old maker is dropped; poll() makes one with the new maker when it next
    // needs it.
    m_pollTimer.reset();
}

EnvironmentMap FirstRunSheetState::environment() const
{
    // The store's launch environment wins when there is one; otherwise the process's own variables
    // are copied.
    if (m_store && m_store->launchEnvironment())
        return *m_store->launchEnvironment();
    EnvironmentMap map;
    const QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
    for (const QString &name : process.keys())
        map.insert(name, process.value(name));
    return map;
}

void FirstRunSheetState::readStatuses()
{
    QList<AITools::Status> statuses;
    for (const AITools::Tool tool : AITools::allTools())
        statuses.append(m_tools.status(tool));
    // Replaced as a whole before the signals go out, so that rows() never sees a half-filled list.
    m_statuses = statuses;
    emit rowsChanged();
    emit prerequisiteChanged();
}

QList<AITools::Status> FirstRunSheetState::presentSkillTools() const
{
    QList<AITools::Status> present;
    for (const AITools::Status &status : m_statuses) {
        if (AITools::usesSkills(status.tool) && status.isPresent)
            present.append(status);
    }
    return present;
}

QList<AITools::Status> FirstRunSheetState::toolsNeedingSkill() const
{
    // Without copies of its own, Imlet has nothing to put in.
    if (!m_tools.hasSkillCopies())
        return {};
    QList<AITools::Status> needing;
    for (const AITools::Status &status : presentSkillTools()) {
        // Every state but current counts, so a skill that is there but not current is put in
        // again.
        if (status.skill != AITools::SkillState::current)
            needing.append(status);
    }
    return needing;
}

QList<AITools::Status> FirstRunSheetState::shownTools() const
{
    const QList<AITools::Status> present = presentSkillTools();
    if (!present.isEmpty())
        return present;
    // Only reached when no tool that uses skills is present. The chat apps are listed whether or
    // not they are present themselves.
    QList<AITools::Status> chatApps;
    for (const AITools::Status &status : m_statuses) {
        if (!AITools::usesSkills(status.tool))
            chatApps.append(status);
    }
    return chatApps;
}

QVariantList FirstRunSheetState::rows() const
{
    const QList<AITools::Status> needing = toolsNeedingSkill();
    QVariantList rows;
    for (const AITools::Status &status : shownTools()) {
        const QString name = AITools::name(status.tool);
        // Stays empty when neither control fits: for a chat app, or for a tool whose skill is not
        // current while Imlet has no copies to install.
        QString control;
        if (std::any_of(needing.begin(), needing.end(),
                        [&](const AITools::Status &s) { return s.tool == status.tool; }))
            control = QStringLiteral("switch");
        else if (AITools::usesSkills(status.tool) && status.skill == AITools::SkillState::current)
            control = QStringLiteral("connected");
        // m_off holds the tools switched off, so a tool the user never touched is on.
        rows.append(QVariantMap{
            {QStringLiteral("tool"), AITools::rawValue(status.tool)},
            {QStringLiteral("name"), name},
            {QStringLiteral("subtitle"), AITools::usesSkills(status.tool)
                 ? QStringLiteral("Add projects by typing ") + AITools::invocation(status.tool)
                 : QStringLiteral("Drop files or paste chat links")},
            {QStringLiteral("control"), control},
            {QStringLiteral("on"), !m_off.count(status.tool)},
            {QStringLiteral("switchLabel"), QStringLiteral("Add the Imlet skill to ") + name},
        });
    }
    return rows;
}

QString FirstRunSheetState::installCommand() const
{
    return AITools::installCommand();
}

void FirstRunSheetState::setToolOn(const QString &tool, bool on)
{
    if (const auto named = AITools::toolNamed(tool))
        setToolOn(*named, on);
}

void FirstRunSheetState::setToolOn(AITools::Tool tool, bool on)
{
    // Both branches yield whether the set really changed: erase() counts what it removed, insert()
    // tells whether the entry is new. Setting a switch to the state it has emits nothing.
    const bool changed = on ? m_off.erase(tool) > 0 : m_off.insert(tool).second;
    if (changed)
        emit rowsChanged();
}

void FirstRunSheetState::checkCommandLineTools()
{
    ask({});
}

void FirstRunSheetState::ask(std::function<void()> then)
{
    // Numbers the questions so that only the newest is heard. If question 2 is asked before 1 is
    // answered, the answer to 1 finds m_questions at 2 and is dropped, along with its follow-up.
    const quint64 question = ++m_questions;
    QPointer<FirstRunSheetState> self(this);
    m_checker([self, question, then = std::move(then)](bool has) {
        // A slow answer to an earlier question says less than a newer one.
        if (!self || self->m_questions != question)
            return;
        self->setHasCommandLineTools(has);
        // Runs after the flag is updated, because poll() as the follow-up decides by that flag
        // whether to go on.
        if (then)
            then();
    });
}

void FirstRunSheetState::setHasCommandLineTools(bool has)
{
    if (has == m_hasCommandLineTools)
        return;
    m_hasCommandLineTools = has;
    emit prerequisiteChanged();
}

// True means nothing failed, which includes having nothing to install. One failure does not stop
// the other tools; with several, the message names the last.
bool FirstRunSheetState::finish()
{
    setInstallError(QString());
    QString failure;
    for (const AITools::Status &status : toolsNeedingSkill()) {
        // A tool switched off is passed over and does not count as a failure.
        if (m_off.count(status.tool))
            continue;
        QString error;
        if (!m_tools.installSkill(status.tool, &error))
            failure = QStringLiteral("Couldn't add it to %1: %2").arg(AITools::name(status.tool), error);
    }
    if (failure.isEmpty())
        return true;
    setInstallError(failure);
    // A tool whose skill went in now shows as connected.
    readStatuses();
    return false;
}

void FirstRunSheetState::installCommandLineTools()
{
    QString error;
    // The command to copy is offered once the installer has failed, and stays on offer after that.
    if (!m_installer(&error) && !m_showsInstallCommand) {
        m_showsInstallCommand = true;
        emit prerequisiteChanged();
    }
    // A second press starts the watch over instead of adding another.
    ++m_watch;
    m_polls = 0;
    poll();
}

// One round of the watch: end it, or wait once more and then ask. The next round begins only after
// the answer, so a slow check is not overtaken by the watch's own next one.
void FirstRunSheetState::poll()
{
    if (m_hasCommandLineTools || m_polls >= pollLimit) {
        m_polls = 0;
        if (m_pollTimer)
            m_pollTimer->stop();
        return;
    }
    ++m_polls;
    if (!m_pollTimer) {
        m_pollTimer = m_timerMaker();
        m_pollTimer->setCallback([this] {
            // Noted when the timer fires and compared when the answer comes. If "Install…" is
            // pressed in between, m_watch goes from 1 to 2 and the old round ends here, as the
            // press has already called poll() itself.
            const quint64 watch = m_watch;
            ask([this, watch] {
                // A new press of "Install…" began a watch of its own.
                if (m_watch == watch)
                    poll();
            });
        });
    }
    m_pollTimer->start(pollInterval, false);
}

void FirstRunSheetState::copyInstallCommand()
{
    Clipboard::shared().setPlainText(installCommand());
}

void FirstRunSheetState::setInstallError(const QString &error)
{
    if (error == m_installError)
        return;
    m_installError = error;
    emit installErrorChanged();
}
