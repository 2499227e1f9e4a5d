/*
 * Turns one run, the store and a shared setting into the texts, flags and actions an output pane
 * binds to. Nearly all values are computed when read, so the object's main work is to emit the
 * right signal at the right time. setRun moves the connections to the new run, and both it and the
 * run's destruction end in runReplaced, which announces the values that depend on the run. Later
 * output arrives through two signals, and the output mode decides which of them refreshes
 * shownText.
 */
#include "OutputPaneState.h"

#include "CommandBus.h"
#include "Defaults.h"
#include "DesktopOpener.h"
#include "DisplayAddress.h"
#include "RunState.h"
#include "RunStateStyle.h"
#include "UuidText.h"

OutputPaneState::OutputPaneState(QObject *parent)
    : QObject(parent)
{
    connect(&Defaults::shared(), &Defaults::valueChanged, this, [this](const QString &key) {
        // The signal fires for other defaults too, hence the filter. A mode change also swaps the
        // buffer behind shownText, so both signals are needed.
        if (key == outputModeKey) {
            emit outputModeChanged();
            emit shownTextChanged();
        }
    });
}

void OutputPaneState::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    emit storeChanged();
}

void OutputPaneState::setProject(const QVariant &project)
{
    if (m_project == project)
        return;
    m_project = project;
    emit projectChanged();
}

void OutputPaneState::setSendErrorTitle(const QString &title)
{
    if (m_sendErrorTitle == title)
        return;
    m_sendErrorTitle = title;
    emit sendErrorTitleChanged();
    // sendErrorShown depends on the title but notifies through stateChanged, so a new title has to
    // emit that as well.
    emit stateChanged();
}

void OutputPaneState::setRun(ManagedRun *run)
{
    if (m_run == run)
        return;
    // Cuts every connection from the old run, destroyed included, so that its later output or its
    // end cannot refresh a pane that shows another run.
    if (m_run)
        disconnect(m_run, nullptr, this, nullptr);
    m_run = run;
    if (run) {
        // The state properties share one notify signal, so whichever of these changes, views read
        // the whole group again.
        for (const auto signal : {&ManagedRun::isRunningChanged, &ManagedRun::isStoppingChanged,
                                  &ManagedRun::exitStatusChanged, &ManagedRun::detectedURLChanged,
                                  &ManagedRun::isStartingChanged, &ManagedRun::failedChanged,
                                  &ManagedRun::listeningPortsChanged})
            connect(run, signal, this, &OutputPaneState::stateChanged);
        connect(run, &ManagedRun::outputChanged, this, &OutputPaneState::outputChanged);
        // Full output is on screen only in the coloured mode; in clean mode outputChanged does the
        // refresh.
        connect(run, &ManagedRun::fullOutputChanged, this, [this] {
            if (colored())
                emit shownTextChanged();
        });
        // The store may let go of a run while a view still shows it.
        // By then the pointer has already let go of it.
        connect(run, &QObject::destroyed, this, &OutputPaneState::runReplaced);
    }
    runReplaced();
}

void OutputPaneState::runReplaced()
{
    // Set before the signals go out, so the next outputChanged compares with this run and not with
    // the one before it.
    m_waiting = waitingForOutput();
    emit runChanged();
    emit stateChanged();
    emit shownTextChanged();
    emit waitingForOutputChanged();
}

void OutputPaneState::outputChanged()
{
    // In full mode the text refresh comes from fullOutputChanged. The waiting check below still
    // runs in both modes, because it looks at the clean output.
    if (!colored())
        emit shownTextChanged();
    const bool waiting = waitingForOutput();
    // Output may arrive in many chunks; views hear only when the buffer goes from empty to filled
    // or back.
    if (waiting != m_waiting) {
        m_waiting = waiting;
        emit waitingForOutputChanged();
    }
}

int OutputPaneState::runStateNumber() const
{
    return int(runState(m_run));
}

bool OutputPaneState::stopped() const
{
    return runState(m_run) == RunState::stopped;
}

QString OutputPaneState::stateText() const
{
    switch (const RunState state = runState(m_run)) {
    case RunState::stopped:
        return QStringLiteral("Stopped");
    case RunState::live:
        return QStringLiteral("Running");
    case RunState::failed:
        // Reads m_run without a check, so it relies on runState giving failed only for a run that
        // exists. A missing exit status reads as 0.
        return QStringLiteral("Exited with status %1").arg(m_run->exitStatus().value_or(0));
    default:
        return title(state);
    }
}

QString OutputPaneState::startTimeText() const
{
    return m_run ? startTimeText(m_run->startedAt(), QLocale::system()) : QString();
}

QString OutputPaneState::startTimeText(const QDateTime &startedAt, const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(u's')) {
        // The short form ends its minutes where the seconds belong.
        const qsizetype minutes = format.lastIndexOf(u'm');
        // Inserts right after the last "m", which keeps an AM/PM mark at the end: "HH:mm" becomes
        // "HH:mm:ss" and "h:mm AP" becomes "h:mm:ss AP".
        if (minutes >= 0)
            format.insert(minutes + 1, QStringLiteral(":ss"));
    }
    return QStringLiteral("· started ") + locale.toString(startedAt.toLocalTime().time(), format);
}

bool OutputPaneState::addressShown() const
{
    // addressText and openAddress dereference the URL on the strength of this check, so it must
    // keep testing both the run and the URL.
    return isRunning() && m_run->detectedURL().has_value();
}

QString OutputPaneState::addressText() const
{
    return addressShown() ? displayAddress(*m_run->detectedURL()) : QString();
}

bool OutputPaneState::sendErrorShown() const
{
    return m_run && m_run->failed() && !m_sendErrorTitle.isEmpty();
}

bool OutputPaneState::canResume() const
{
    const std::optional<QUuid> id = parseUuid(m_project.toMap().value(QStringLiteral("id")).toString());
    const std::optional<ProjectRecord> record = id && m_store ? m_store->record(*id) : std::nullopt;
    return record && m_store->canContinueSession(*record);
}

QString OutputPaneState::outputMode() const
{
    const auto stored = Defaults::shared().stringValue(QString(outputModeKey));
    return stored == QLatin1StringView("full") ? QStringLiteral("full") : QStringLiteral("clean");
}

void OutputPaneState::setOutputMode(const QString &mode)
{
    // Every pane hears of the change through the defaults' own signal.
    Defaults::shared().setValue(QString(outputModeKey), mode);
}

QString OutputPaneState::shownText() const
{
    if (!m_run)
        return QString();
    return colored() ? m_run->fullOutput() : m_run->output();
}

bool OutputPaneState::waitingForOutput() const
{
    // Goes by the clean output in both modes; having no run counts as waiting too.
    return !m_run || m_run->output().isEmpty();
}

std::optional<ProjectRecord> OutputPaneState::record() const
{
    if (!m_store)
        return std::nullopt;
    // Takes only the id from the project map and asks the store for the record, so actions work on
    // what the store holds now rather than on the view's copy.
    const auto id = parseUuid(m_project.toMap().value(QStringLiteral("id")).toString());
    return id ? m_store->record(*id) : std::nullopt;
}

void OutputPaneState::launch()
{
    if (const auto r = record())
        m_store->toggle(*r);
}

void OutputPaneState::revealLog()
{
    if (const auto r = record())
        m_store->revealLog(r->id);
}

void OutputPaneState::openAddress()
{
    if (addressShown())
        DesktopOpener::shared().openUrl(*m_run->detectedURL());
}

void OutputPaneState::clear()
{
    if (m_run)
        m_run->clearOutput();
}

void OutputPaneState::sendReply(const QString &reply)
{
    // The reply and its line feed go in a single send.
    if (m_run)
        m_run->send(reply + u'\n');
}

void OutputPaneState::sendReturn()
{
    if (m_run)
        m_run->send(QStringLiteral("\n"));
}

void OutputPaneState::find()
{
    CommandBus::shared().post(ImletCommand::findInOutput);
}

void OutputPaneState::jumpToFirstError()
{
    CommandBus::shared().post(ImletCommand::jumpToFirstError);
}
