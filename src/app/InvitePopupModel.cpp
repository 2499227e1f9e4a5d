/*
 * Drives the invite popup from the center's current prompt. setCenter listens to the center and
 * passes its prompt to show, which stores the invite, starts the tick and reads the step; refresh
 * reads the step again when the center reports a change. Status and buttons are worked out from
 * that stored step, and press acts only on a button the step shows. Calls reach the center by way
 * of InviteCenter, and a press may end with the model destroyed, so what is needed until then is
 * copied first.
 */
#include "InvitePopupModel.h"

#include "QtWatchTimer.h"
#include "SharingValues.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>

SharingCenterInvites::SharingCenterInvites(SharingCenter *center)
    : m_center(center)
{
}

// With the center gone the answer is a default-made step, so refresh still has something to
// compare.
SharingCenter::InviteStep SharingCenterInvites::inviteStep(const ProfileInvite &invite) const
{
    return m_center ? m_center->inviteStep(invite) : SharingCenter::InviteStep{};
}

void SharingCenterInvites::settlePrompt()
{
    if (m_center)
        m_center->settlePrompt();
}

void SharingCenterInvites::postpone(const ProfileInvite &invite)
{
    if (m_center)
        m_center->postpone(invite);
}

void SharingCenterInvites::connect(const ProfileInvite &invite)
{
    if (m_center)
        m_center->connect(invite);
}

void SharingCenterInvites::retry(const ProfileInvite &invite)
{
    if (m_center)
        m_center->retry(invite);
}

void SharingCenterInvites::check(const QString &person)
{
    if (m_center)
        m_center->check(person);
}

std::optional<ReceivedImlet> SharingCenterInvites::receivedImlet(const ProfileInvite &invite) const
{
    return m_center ? m_center->receivedImlet(invite) : std::nullopt;
}

void SharingCenterInvites::openReceived(const ReceivedImlet &item)
{
    if (m_center)
        m_center->openReceived(item);
}

namespace {

const QString closeKey = QStringLiteral("close");
const QString notNowKey = QStringLiteral("notNow");
const QString connectKey = QStringLiteral("connect");
const QString startAndOpenKey = QStringLiteral("startAndOpen");
const QString openKey = QStringLiteral("open");
const QString doneKey = QStringLiteral("done");
const QString tryAgainKey = QStringLiteral("tryAgain");

// The application is the timer's context, so destroying the popup doesn't cancel the call; only
// the application's own end does. `then` must therefore hold what it uses and not point into the
// model.
void laterOnTheApplication(std::chrono::milliseconds delay, std::function<void()> then)
{
    QTimer::singleShot(delay, QCoreApplication::instance(), std::move(then));
}

} // namespace

InvitePopupModel::InvitePopupModel(QObject *parent)
    : QObject(parent)
    , m_timers(QtWatchTimer::maker())
    , m_later(laterOnTheApplication)
{
}

InvitePopupModel::~InvitePopupModel() = default;

void InvitePopupModel::setTimers(WatchTimerMaker timers, Later later)
{
    m_timers = std::move(timers);
    m_later = std::move(later);
}

void InvitePopupModel::show(std::shared_ptr<InviteCenter> center, const ProfileInvite &invite)
{
    m_center = std::move(center);
    m_invite = invite;
    // Assigning a new timer destroys the one of the invite shown before, so the model has at most
    // one tick.
    m_tick = m_timers();
    m_tick->setCallback([this] { tick(); });
    m_tick->start(checkInterval, true);
    emit centerChanged();
    refresh();
    // Sent even when refresh found the same step: two invites can both be waiting, yet the status
    // text names a different person for each.
    emit stepChanged();
}

void InvitePopupModel::setCenter(SharingCenter *center)
{
    if (center == m_sharing)
        return;
    // Without this, changes in the earlier center would go on refreshing the popup and could
    // replace its invite.
    if (m_sharing)
        disconnect(m_sharing, nullptr, this, nullptr);
    m_sharing = center;
    // With no prompt the timer and the invite are dropped; buttonList is then empty, and press and
    // refresh return early.
    if (!center || !center->prompt()) {
        m_tick.reset();
        m_center.reset();
        m_invite.reset();
        emit centerChanged();
        emit stepChanged();
        return;
    }
    QObject::connect(center, &SharingCenter::changed, this, &InvitePopupModel::refresh);
    // Another invite opened while this one is up takes its place; the
    // window keeps the popup, since a prompt is still there.
    QObject::connect(center, &SharingCenter::promptChanged, this, [this] {
        // A prompt equal to the invite shown is left alone, so its tick isn't started over.
        if (m_sharing && m_sharing->prompt() && m_invite && *m_sharing->prompt() != *m_invite)
            show(std::make_shared<SharingCenterInvites>(m_sharing), *m_sharing->prompt());
    });
    show(std::make_shared<SharingCenterInvites>(center), *center->prompt());
}

void InvitePopupModel::refresh()
{
    if (!m_center || !m_invite)
        return;
    const Step next = m_center->inviteStep(*m_invite);
    if (next == m_step)
        return;
    m_step = next;
    emit stepChanged();
}

void InvitePopupModel::tick()
{
    // The step the popup shows now, as the last change left it.
    if (m_center && m_invite && m_step.kind == Step::Kind::waiting)
        m_center->check(m_invite->peerID());
}

QString InvitePopupModel::stepText() const
{
    switch (m_step.kind) {
    case Step::Kind::stopped:
        return QStringLiteral("stopped");
    case Step::Kind::invited:
        return QStringLiteral("invited");
    case Step::Kind::connecting:
        return QStringLiteral("connecting");
    case Step::Kind::waiting:
        return QStringLiteral("waiting");
    case Step::Kind::ready:
        return QStringLiteral("ready");
    case Step::Kind::connected:
        return QStringLiteral("connected");
    case Step::Kind::unreachable:
        return QStringLiteral("unreachable");
    case Step::Kind::gone:
        return QStringLiteral("gone");
    }
    return {};
}

bool InvitePopupModel::hasOffer() const
{
    return m_invite && m_invite->offer;
}

QVariantMap InvitePopupModel::offer() const
{
    return hasOffer() ? SharingValues::info(*m_invite->offer) : QVariantMap();
}

QString InvitePopupModel::offerName() const
{
    return hasOffer() ? m_invite->offer->name : QString();
}

QString InvitePopupModel::offerSummary() const
{
    return hasOffer() ? m_invite->offer->summary : QString();
}

QString InvitePopupModel::inviterName() const
{
    return m_invite ? m_invite->name : QString();
}

QString InvitePopupModel::inviterComputer() const
{
    return m_invite ? m_invite->mac : QString();
}

QString InvitePopupModel::personPrefix() const
{
    return hasOffer() ? QStringLiteral("Shared by ") : QString();
}

QString InvitePopupModel::statusText() const
{
    const QString first = firstName(inviterName());
    switch (m_step.kind) {
    case Step::Kind::stopped:
        return QStringLiteral("Approved \u00B7 Not running");
    case Step::Kind::invited:
        return {};
    case Step::Kind::connecting:
        return QStringLiteral("Connecting\u2026");
    case Step::Kind::waiting:
        return QStringLiteral("Waiting for ") + first + QStringLiteral(" to approve");
    case Step::Kind::ready:
        return QStringLiteral("Ready to open");
    case Step::Kind::connected:
        return QStringLiteral("You're connected");
    case Step::Kind::unreachable:
        return QStringLiteral("Can't reach ") + first + QStringLiteral("'s computer");
    case Step::Kind::gone:
        return QStringLiteral("This invite doesn't work anymore");
    }
    return {};
}

QString InvitePopupModel::statusSymbol() const
{
    return statusLive() ? QStringLiteral("checkmark") : QString();
}

// Also decides statusSymbol, so the checkmark and the live colour come and go together.
bool InvitePopupModel::statusLive() const
{
    return m_step.kind == Step::Kind::stopped || m_step.kind == Step::Kind::ready
        || m_step.kind == Step::Kind::connected;
}

bool InvitePopupModel::statusBusy() const
{
    return m_step.kind == Step::Kind::connecting;
}

QString InvitePopupModel::statusHelp() const
{
    if (m_step.kind == Step::Kind::unreachable)
        return QStringLiteral("It may be asleep, on another network, or Imlet is closed there. Imlet keeps trying.");
    return {};
}

// The one source for what can be pressed: buttons hands it to QML, press checks keys against it,
// and cancel and accept look for its flags. No step has two cancel or two default buttons. A step
// with only Close ignores Return, and connected, with only Done, ignores Escape.
QList<InvitePopupModel::Button> InvitePopupModel::buttonList() const
{
    if (!m_invite)
        return {};
    const Button close{closeKey, QStringLiteral("Close"), {}, true, false};
    switch (m_step.kind) {
    case Step::Kind::stopped:
        if (!m_step.canStart)
            return {close};
        return {close, {startAndOpenKey, QStringLiteral("Start and Open"), {}, false, true}};
    case Step::Kind::invited:
        return {{notNowKey, QStringLiteral("Not Now"), {}, true, false},
                {connectKey, QStringLiteral("Connect"),
                 QStringLiteral("Adds ") + m_invite->name + QStringLiteral(" to your network"), false, true}};
    case Step::Kind::ready:
        return {close, {openKey, openTitle(m_invite->offer ? m_invite->offer->name : QString()), {}, false, true}};
    case Step::Kind::connected:
        return {{doneKey, QStringLiteral("Done"), {}, false, true}};
    case Step::Kind::unreachable:
        return {close, {tryAgainKey, QStringLiteral("Try Again"), {}, false, true}};
    case Step::Kind::connecting:
    case Step::Kind::waiting:
    case Step::Kind::gone:
        return {close};
    }
    return {};
}

QVariantList InvitePopupModel::buttons() const
{
    QVariantList list;
    for (const Button &button : buttonList()) {
        list.append(QVariantMap{{QStringLiteral("key"), button.key},
                                {QStringLiteral("title"), button.title},
                                {QStringLiteral("help"), button.help},
                                {QStringLiteral("isCancel"), button.isCancel},
                                {QStringLiteral("isDefault"), button.isDefault}});
    }
    return list;
}

// Empty parts are skipped, so "  first last" gives "first" and not the empty text before the
// spaces. A name of spaces alone comes back unchanged.
QString InvitePopupModel::firstName(const QString &name)
{
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.isEmpty() ? name : words.first();
}

// Counts graphemes, not QChars: a letter followed by a combining accent is one step though it
// takes two QChars. A name of 30 plain letters is cut at the 24th boundary; for "Notes" the sixth
// call returns -1, `end` stays 5 and the whole name is kept.
QString InvitePopupModel::openTitle(const QString &name)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype end = 0;
    for (int count = 0; count < openNameLength; ++count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return QStringLiteral("Open ") + name.left(end);
}

void InvitePopupModel::press(const QString &key)
{
    if (!m_center || !m_invite)
        return;
    const QList<Button> shown = buttonList();
    // The step can change between drawing a button and pressing it; a key that has left the list
    // is ignored.
    if (std::none_of(shown.begin(), shown.end(), [&](const Button &button) { return button.key == key; }))
        return;
    // The center may close the popup, and with it this model, from inside
    // any of these calls: nothing here runs after them.
    const std::shared_ptr<InviteCenter> center = m_center;
    // A copy, because the calls below take the invite by reference and may destroy the model that
    // holds m_invite. The shared pointer above likewise keeps the InviteCenter alive until the
    // call returns.
    const ProfileInvite invite = *m_invite;
    if (key == closeKey || key == doneKey)
        center->settlePrompt();
    else if (key == notNowKey)
        center->postpone(invite);
    else if (key == connectKey)
        center->connect(invite);
    else if (key == tryAgainKey)
        center->retry(invite);
    else if (key == startAndOpenKey || key == openKey)
        openOffered();
}

void InvitePopupModel::cancel()
{
    for (const Button &button : buttonList()) {
        // The key belongs to the list made for this loop, so it stays valid if press destroys the
        // model; returning at once means no member is touched afterwards.
        if (button.isCancel)
            return press(button.key);
    }
}

void InvitePopupModel::accept()
{
    for (const Button &button : buttonList()) {
        if (button.isDefault)
            return press(button.key);
    }
}

// Serves both Open and Start and Open. All it needs is read into locals before settlePrompt, which
// may destroy the model; the delayed call holds the center and a copy of the imlet, never `this`.
// If there is no received imlet, the prompt is settled and nothing opens.
void InvitePopupModel::openOffered()
{
    const std::shared_ptr<InviteCenter> center = m_center;
    const std::optional<ReceivedImlet> item = center->receivedImlet(*m_invite);
    const Later later = m_later;
    center->settlePrompt();
    if (item)
        later(openDelay, [center, item = *item] { center->openReceived(item); });
}
