// Phone shares: the store opens at most one per imlet, records the visits
// of the phones it lets in, and ends it with the imlet's run.

#include "RegistryStore.h"

#include "ManagedRun.h"
#include "PhonePictures.h"
#include "PhoneShare.h"
#include "ComputerName.h"
#include "ProfileStore.h"
#include "XdgPaths.h"

#include <QImageReader>
#include <QPointer>

namespace {

constexpr int gateIconSide = 152;
constexpr int gatePhotoSide = 66;

std::optional<quint16> sharePort(const ManagedRun *run)
{
    if (!run)
        return std::nullopt;
    if (const std::optional<QUrl> address = run->detectedURL(); address && address->port() > 0)
        return quint16(address->port());
    if (!run->listeningPorts().isEmpty())
        return quint16(run->listeningPorts().constFirst());
    return std::nullopt;
}

QImage iconOf(const ProjectRecord &record)
{
    if (record.iconPath) {
        QImageReader reader(XdgPaths::expandTilde(*record.iconPath));
        reader.setAutoTransform(true);
        // An icon is small; a huge picture is not worth decoding for it.
        reader.setAllocationLimit(64);
        const QImage icon = reader.read();
        if (!icon.isNull())
            return icon;
    }
    return PhonePictures::applicationMark(gateIconSide);
}

} // namespace

PhoneShare *RegistryStore::openPhoneShare(const ProjectRecord &record)
{
    // A share still starting is reused, so two quick openings never make
    // two listeners; one with a problem, or whose address this computer no
    // longer has, is replaced, link or not.
    if (PhoneShare *existing = m_phoneShares.value(record.id); existing && existing->isReusable())
        return existing;
    const std::optional<quint16> port = sharePort(run(record.id));
    if (!port)
        return nullptr;

    auto *share = new PhoneShare(record.id, *port, {}, this);
    ProfileStore &profile = m_sharing ? m_sharing->profile() : ProfileStore::shared();
    GatePage gate;
    gate.appName = record.name;
    gate.iconDataURI = PhonePictures::pngDataURI(iconOf(record), gateIconSide);
    gate.ownerName = profile.name().trimmed();
    gate.photoDataURI = PhonePictures::pngDataURI(profile.photo(), gatePhotoSide);
    gate.macName = !profile.macName().isEmpty() ? profile.macName() : ComputerName::computerName();
    share->gate = gate;

    const QPointer<RegistryStore> self(this);
    const QUuid id = record.id;
    share->onEnd = [self, id, share] {
        if (!self || self->m_phoneShares.value(id) != share)
            return;
        self->m_phoneShares.remove(id);
        share->deleteLater();
        emit self->phoneSharesChanged();
    };
    share->onVisit = [self, id](const PhoneDevice &device) {
        if (self)
            self->recordPhoneVisit(device, id);
    };
    share->onAsk = [self, record](const PhoneDevice &device) {
        if (self)
            emit self->phoneAsked(record, device);
    };

    if (PhoneShare *failed = m_phoneShares.take(record.id)) {
        failed->onEnd = nullptr;
        failed->stop();
        failed->deleteLater();
    }
    m_phoneShares.insert(record.id, share);
    connect(share, &PhoneShare::changed, this, &RegistryStore::phoneSharesChanged);
    emit phoneSharesChanged();
    share->start();
    return share;
}

void RegistryStore::recordPhoneVisit(const PhoneDevice &device, const QUuid &projectID)
{
    recordVisit(projectID, QStringLiteral("phone:") + device.id, device.displayName(), device.browser(), true,
                QDateTime::currentDateTimeUtc());
}

void RegistryStore::endPhoneShare(const QUuid &projectID)
{
    if (PhoneShare *share = m_phoneShares.value(projectID))
        share->stop();
    // Stop's onEnd took it out; anything left goes now.
    if (PhoneShare *left = m_phoneShares.take(projectID)) {
        left->deleteLater();
        emit phoneSharesChanged();
    }
}
