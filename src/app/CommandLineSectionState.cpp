/*
 * Drives the install, remove and copy actions for the command-line helper's link and keeps the
 * state shown for them. An install passes from idle to working, and after a delay finishInstall()
 * creates the link and either returns to idle with a problem or shows done for a while. A
 * successful install also starts a PATH test on a pool thread, whose result comes back through the
 * application's event loop. Each change of state is announced by the single `changed` signal.
 */
#include "CommandLineSectionState.h"

#include "Clipboard.h"
#include "ExternalApps.h"
#include "XdgPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

std::optional<HelperLink::Setup> &chosenSetup()
{
    static std::optional<HelperLink::Setup> setup;
    return setup;
}

HelperLink makeLink()
{
    return chosenSetup() ? HelperLink(*chosenSetup()) : HelperLink();
}

} // namespace

// Affects only objects constructed afterwards through the default helper, as each keeps its own
// HelperLink. Passing nullopt restores the default setup.
void CommandLineSectionState::setSetup(std::optional<HelperLink::Setup> setup)
{
    chosenSetup() = std::move(setup);
}

CommandLineSectionState::CommandLineSectionState(QObject *parent)
    : CommandLineSectionState(makeLink(), parent)
{
}

CommandLineSectionState::CommandLineSectionState(HelperLink link, QObject *parent)
    : QObject(parent)
    , m_helper(std::move(link))
    , m_link(m_helper.installedLink())
{
}

QString CommandLineSectionState::phase() const
{
    switch (m_phase) {
    case Phase::idle:
        return QStringLiteral("idle");
    case Phase::working:
        return QStringLiteral("working");
    case Phase::done:
        return QStringLiteral("done");
    }
    return {};
}

QString CommandLineSectionState::linkText() const
{
    return m_link ? withTilde(*m_link) : QString();
}

QString CommandLineSectionState::terminalName() const
{
    if (const std::optional<ExternalApps::App> terminal = ExternalApps::currentTerminal())
        return terminal->name;
    return QStringLiteral("Terminal");
}

QString CommandLineSectionState::withTilde(const QString &path)
{
    const QString home = XdgPaths::home();
    // With "/" as home every slash would be replaced, turning "/usr/bin" into "~usr~bin".
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    QString result = path;
    return result.replace(home, QStringLiteral("~"));
}

void CommandLineSectionState::install()
{
    // Ignored while working and also while the done state is still shown, so two installs never
    // overlap.
    if (m_phase != Phase::idle)
        return;
    m_problem.clear();
    m_note.clear();
    m_phase = Phase::working;
    emit changed();
    // Precise: a coarse timer may fire a twentieth early, and these are the
    // least times the progress and the tick stay on screen.
    QTimer::singleShot(kInstallDelay, Qt::PreciseTimer, this, &CommandLineSectionState::finishInstall);
}

void CommandLineSectionState::finishInstall()
{
    const HelperLink::Result result = m_helper.install();
    if (!result.ok()) {
        m_phase = Phase::idle;
        m_problem = result.error;
        // Read again after a failure, so the text shows the link that is there now and not an
        // assumed one.
        m_link = m_helper.installedLink();
        emit changed();
        return;
    }
    m_link = result.link;
    m_phase = Phase::done;
    emit changed();
    testPath(result.link);
    QTimer::singleShot(kDoneShown, Qt::PreciseTimer, this, [this] {
        m_phase = Phase::idle;
        emit changed();
    });
}

void CommandLineSectionState::testPath(const QString &link)
{
    const QString folder = QFileInfo(link).absolutePath();
    // A count and not a flag, because a second install can start a test before the first has
    // reported; each test takes back its own one.
    ++m_pathTests;
    emit changed();
    QPointer<CommandLineSectionState> self(this);
    // The worker gets its own copy of the helper and does not touch this object, which may be
    // destroyed while the test runs.
    const HelperLink helper = m_helper;
    QThreadPool::globalInstance()->start([self, helper, folder, link] {
        const bool onPath = helper.isOnPath(folder);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, onPath, folder, link] {
                // Checked on the application's thread, not in the worker, since the object may
                // have gone in the meantime.
                if (!self)
                    return;
                --self->m_pathTests;
                // Advice about a link that has gone since is no advice.
                if (!onPath && self->m_link == link)
                    self->m_note = QStringLiteral("Add ") + withTilde(folder)
                        + QStringLiteral(" to your PATH to use it, or run it by its full path.");
                emit self->changed();
            },
            Qt::QueuedConnection);
    });
}

void CommandLineSectionState::remove()
{
    m_problem.clear();
    m_note.clear();
    m_copied = false;
    const HelperLink::Result result = m_helper.uninstall();
    if (!result.ok())
        m_problem = result.error;
    // Asked anew whether or not the removal worked, so a link that could not be removed stays
    // shown beside the problem.
    m_link = m_helper.installedLink();
    emit changed();
}

void CommandLineSectionState::copy()
{
    Clipboard::shared().setPlainText(QStringLiteral("imlet list"));
    // Stays set after the copy until remove() clears it.
    m_copied = true;
    emit changed();
}
