// The center's operations on access: who may reach my imlets, and opening
// the imlets others share with me.
#include "SharingCenter.h"

#include "DesktopOpener.h"
#include "RegistryStore.h"
#include "SharingClient.h"

// Replaces the previous failure, so just the latest is kept until clearLostAccess.
void SharingCenter::setLostAccess(LostAccess::Reason reason, const std::optional<Connection> &person,
                                  const std::optional<ReceivedImlet> &item)
{
    m_lostAccess = LostAccess{QUuid::createUuid(), reason, person, item};
    emit lostAccessChanged();
    emit changed();
}

void SharingCenter::setPermission(const QUuid &imlet, const Connection &person,
                                  std::optional<SharePermission> permission)
{
    // The store is not touched here, so the change is not queued: the user has to make it again
    // after the pause.
    if (isPaused()) {
        setLostAccess(LostAccess::Reason::paused, person, std::nullopt);
        return;
    }
    if (permission)
        m_connections->setPermission(*permission, imlet, person.id);
    else
        m_connections->unshare(imlet, person.id);
}

// Does the same as setPermission without a permission, but does not look at the pause, so access
// can be withdrawn while paused.
void SharingCenter::stop(const QUuid &imlet, const Connection &person)
{
    m_connections->unshare(imlet, person.id);
}

void SharingCenter::approve(const Connection &person)
{
    m_connections->approve(person.id);
    notice(QStringLiteral("%1 is connected").arg(person.name));
}

void SharingCenter::remove(const Connection &person)
{
    m_connections->remove(person.id);
    // Without this the id would linger in m_online after the person has left the store.
    setOnline(person.id, false);
}

void SharingCenter::removeReceived(const ReceivedImlet &item)
{
    m_connections->removeReceived(item);
}

void SharingCenter::setAcceptsFeedback(bool accepts, const QUuid &imlet)
{
    m_connections->setAcceptsFeedback(accepts, imlet);
}

// Folds the transport's errors into the few reasons the views can show. Example: refused with
// notRunning or didNotStart gives notRunning, while refused without a reason counts as unknown and
// gives unreachable.
SharingCenter::LostAccess::Reason SharingCenter::lostAccessReason(const SharingError &error)
{
    using Reason = LostAccess::Reason;
    switch (error.kind) {
    case SharingError::Kind::notPaired:
        return Reason::waiting;
    case SharingError::Kind::refused:
        switch (error.reason.value_or(ShareRefusal::unknown)) {
        case ShareRefusal::removed:
            return Reason::removed;
        case ShareRefusal::unshared:
            return Reason::unshared;
        case ShareRefusal::awaitingApproval:
            return Reason::waiting;
        case ShareRefusal::notRunning:
        case ShareRefusal::didNotStart:
            return Reason::notRunning;
        case ShareRefusal::unknown:
            return Reason::unreachable;
        }
        // Reached only by a value outside the listed refusals; it keeps the outer switch from
        // falling through to the next case.
        return Reason::unreachable;
    case SharingError::Kind::unreachable:
    case SharingError::Kind::failed:
        return Reason::unreachable;
    }
    return Reason::unreachable;
}

// Takes one of three ways: a paused center reports the failure at once, an imlet its owner never
// listed goes to the popup, and the rest is opened through the client and then in the browser.
void SharingCenter::openReceived(const ReceivedImlet &item)
{
    const std::optional<Connection> owner = m_connections->connection(item.ownerID);
    if (isPaused()) {
        setLostAccess(LostAccess::Reason::paused, owner, item);
        return;
    }
    if (owner && !item.lastChecked && item.state == ReceivedImlet::State::available) {
        // The owner has never listed it: it came with an invite, which the
        // popup shows until the owner's answer arrives.
        ProfileInvite invite;
        invite.name = owner->name;
        invite.mac = owner->mac;
        invite.publicKey = owner->signingKey;
        // An empty key is left unset in the invite and not passed on as an empty value.
        if (!owner->agreementKey.isEmpty())
            invite.agreementKey = owner->agreementKey;
        invite.offer = item.info;
        // Marks the invite as already answered, so settlePrompt closes it and does not put it
        // among the offers.
        m_started.insert(invite.id());
        setPrompt(invite);
        // The prompt is set before the check, so newImlets finds it and stays quiet about the
        // imlet the popup already shows.
        check(owner->id);
        return;
    }
    const QPointer<SharingCenter> self(this);
    // The owner is captured by value: a failure can still name the person even if the store drops
    // them before the answer.
    m_client->open(item, [self, owner, item](const SharingResult<quint16> &result) {
        if (!self)
            return;
        if (const auto *port = std::get_if<quint16>(&result)) {
            self->setOnline(item.ownerID, true);
            const QUrl address(SharingClient::browserAddress(item.id(), *port));
            if (address.isValid())
                DesktopOpener::shared().openUrl(address);
            return;
        }
        const SharingError &error = std::get<SharingError>(result);
        const LostAccess::Reason reason = lostAccessReason(error);
        // Only this reason takes the person offline; after any other the online mark stays as it
        // was.
        if (reason == LostAccess::Reason::unreachable)
            self->setOnline(item.ownerID, false);
        self->setLostAccess(reason, owner, item);
    });
}

// Shares the client call with openReceived but leaves the online marks and lostAccess alone. Once
// the center is gone, done is not called.
void SharingCenter::open(const ReceivedImlet &item, std::function<void(std::optional<QUrl>)> done)
{
    const QPointer<SharingCenter> self(this);
    m_client->open(item, [self, item, done](const SharingResult<quint16> &result) {
        if (!self)
            return;
        const auto *port = std::get_if<quint16>(&result);
        done(port ? std::optional<QUrl>(QUrl(SharingClient::browserAddress(item.id(), *port))) : std::nullopt);
    });
}

void SharingCenter::sendFeedback(const ReceivedImlet &item, const QString &note, const std::optional<QByteArray> &image,
                                 std::function<void(SharingResult<SharingDone>)> done)
{
    // The result goes to the caller alone; a failure here does not become lostAccess.
    m_client->sendFeedback(item, note, image, std::move(done));
}
