/*
 * Records a new shortcut for one action. startRecording announces itself on the command bus and
 * sets a key grabber that passes events to accept, which cancels, clears, refuses or stores, or
 * parks the combination in m_pending when another action holds it. A parked one waits for replace
 * or cancelPending. The labels are read from the store on demand, and its changed signal is passed
 * on as stateChanged.
 */
#include "ShortcutRecorder.h"

#include "AppKeyFilter.h"
#include "CommandBus.h"
#include "ShortcutStore.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

ShortcutRecorder::ShortcutRecorder(QObject *parent)
    : ShortcutRecorder(ShortcutStore::shared(), parent)
{
}

ShortcutRecorder::ShortcutRecorder(ShortcutStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    connect(&m_store, &ShortcutStore::changed, this, &ShortcutRecorder::stateChanged);
    // Another recorder started: this one stops. A start without a text says
    // nothing of whose it is, so it stops this one too.
    connect(&CommandBus::shared(), &CommandBus::recorderStarted, this, [this](const QVariant &object) {
        const std::optional<QString> starter = CommandBus::textObject(object);
        // Recorders are told apart by action name, so the starter's own announcement does not stop
        // it.
        if (starter && *starter == actionName())
            return;
        stopRecording();
    });
}

ShortcutRecorder::~ShortcutRecorder()
{
    // The grabber's callback captures this, so it must not outlive the recorder.
    AppKeyFilter::releaseKeyGrabber(this);
}

QString ShortcutRecorder::actionName() const
{
    return m_action ? ShortcutActions::rawValue(*m_action) : QString();
}

void ShortcutRecorder::setActionName(const QString &name)
{
    // An unknown name leaves the recorder without an action; recording then can't start and the
    // texts fall back to empty or none.
    const std::optional<ShortcutAction> action = ShortcutActions::fromRawValue(name);
    if (action == m_action)
        return;
    // Has to come before the action changes, or keys recorded for the old action could be stored
    // under the new one.
    stopRecording();
    m_action = action;
    emit actionChanged();
    emit stateChanged();
}

QString ShortcutRecorder::label() const
{
    if (m_recording)
        return recordingLabel.toString();
    const std::optional<KeyCombo> combo = m_action ? m_store.combo(*m_action) : std::nullopt;
    return combo ? combo->displayText() : noneLabel.toString();
}

bool ShortcutRecorder::hasCombo() const
{
    return m_action && m_store.combo(*m_action).has_value();
}

bool ShortcutRecorder::isDefault() const
{
    return !m_action || m_store.isDefault(*m_action);
}

QString ShortcutRecorder::resetToolTip() const
{
    return m_action ? QStringLiteral("Reset to ") + ShortcutActions::defaultCombo(*m_action).displayText() : QString();
}

QString ShortcutRecorder::accessibleName() const
{
    return m_action ? ShortcutActions::title(*m_action) + QStringLiteral(" shortcut") : QString();
}

QString ShortcutRecorder::accessibleValue() const
{
    // Unlike label, this keeps reporting the stored combination while a recording runs.
    const std::optional<KeyCombo> combo = m_action ? m_store.combo(*m_action) : std::nullopt;
    return combo ? combo->displayText() : noneLabel.toString();
}

QString ShortcutRecorder::pendingTitle() const
{
    if (!m_pending || !m_action)
        return {};
    // Both texts go in through one arg call, so a percent sign in the first is never taken for the
    // second's place marker.
    return QStringLiteral("Use %1 for %2?").arg(m_pending->first.displayText(), ShortcutActions::title(*m_action));
}

QString ShortcutRecorder::pendingMessage() const
{
    if (!m_pending)
        return {};
    return QStringLiteral("It's already used by %1. Replacing clears that one.")
        .arg(ShortcutActions::title(m_pending->second));
}

void ShortcutRecorder::toggleRecording()
{
    if (m_recording)
        stopRecording();
    else
        startRecording();
}

void ShortcutRecorder::startRecording()
{
    if (!m_action)
        return;
    // Sent while m_recording is still false, so a stopRecording it sets off at once finds nothing
    // to end.
    CommandBus::shared().postRecorderStarted(actionName());
    setRefusal(QString());
    m_recording = true;
    AppKeyFilter::setKeyGrabber(this, [this](const QKeyEvent &event) { accept(event); });
    // Focus moving to another window, or to none, is the window resigning.
    m_focusWatch = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ShortcutRecorder::stopRecording);
    emit recordingChanged();
    emit stateChanged();
}

void ShortcutRecorder::stopRecording()
{
    if (!m_recording)
        return;
    // Cleared before the signals, so a call they lead back here returns at the check above.
    m_recording = false;
    AppKeyFilter::releaseKeyGrabber(this);
    // Each start makes a new focus connection; without this they would pile up.
    disconnect(m_focusWatch);
    emit recordingChanged();
    emit stateChanged();
}

void ShortcutRecorder::accept(const QKeyEvent &event)
{
    if (!m_recording || !m_action)
        return;
    // Caught before fromKeyEvent, which gives nothing for Escape and would turn a cancel into a
    // refusal.
    if (event.key() == Qt::Key_Escape) {
        stopRecording();
        return;
    }
    // Modifiers are held on the way to a combination; alone they are no
    // attempt yet.
    if (KeyCombo::isModifierKey(event.key()))
        return;
    // The keypad flag does not count as a held modifier. Bare Backspace clears the shortcut;
    // Ctrl+Backspace goes on and is refused as reserved.
    if (event.key() == Qt::Key_Backspace && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        m_store.set(std::nullopt, *m_action);
        stopRecording();
        return;
    }
    const std::optional<KeyCombo> combo = KeyCombo::fromKeyEvent(event);
    if (!combo) {
        // Recording stays on here, so the next press is another try. A reserved combination, in
        // contrast, is refused after recording has ended.
        setRefusal(QStringLiteral("Include Ctrl or Super"));
        return;
    }
    stopRecording();
    if (combo->isReserved()) {
        setRefusal(combo->displayText() + QStringLiteral(" is a standard Linux shortcut"));
        return;
    }
    setRefusal(QString());
    if (const std::optional<ShortcutAction> other = m_store.conflict(*combo, *m_action)) {
        // Nothing is stored yet. If stop is given Ctrl+R while restart holds it, the pair is
        // Ctrl+R and restart, and the title asks "Use Ctrl+R for Stop?".
        m_pending = std::make_pair(*combo, *other);
        emit pendingChanged();
        return;
    }
    m_store.set(*combo, *m_action);
}

void ShortcutRecorder::replace()
{
    if (!m_pending || !m_action)
        return;
    // Emptied before the store is touched, so whatever reacts to the store's changes finds nothing
    // pending and can't replace twice.
    const auto [combo, other] = *std::exchange(m_pending, std::nullopt);
    // The other action gives up the combination first, so the two do not hold it at the same time.
    m_store.set(std::nullopt, other);
    m_store.set(combo, *m_action);
    emit pendingChanged();
}

void ShortcutRecorder::cancelPending()
{
    if (!m_pending)
        return;
    m_pending.reset();
    emit pendingChanged();
}

void ShortcutRecorder::reset()
{
    if (m_action)
        m_store.reset(*m_action);
}

void ShortcutRecorder::setRefusal(const QString &refusal)
{
    // Repeated refusals with the same text emit one signal; startRecording empties the text, so a
    // new recording can announce it again.
    if (refusal == m_refusal)
        return;
    m_refusal = refusal;
    emit refusalChanged();
}
