#pragma once

#include "ProfileStore.h"
#include "ServiceDiscovery.h"
#include "SharingCenter.h"
#include "SharingFile.h"

#include <QString>

#include <memory>

// A sharing center over a sharing.json written from the records a test
// gives: people, imlets they share with me, joins still pending. The center
// is not started, so nothing listens and nobody is online.
class ReceivedFixture
{
public:
    // `folder` is where sharing.json goes and the profile lives.
    explicit ReceivedFixture(const QString &folder);
    ~ReceivedFixture();

    SharingCenter &center(const SharingFile &file);

    static Connection person(const QString &id, const QString &name,
                             Connection::State state = Connection::State::connected);
    struct Shared {
        QString owner;
        QString name;
        ReceivedImlet::State state = ReceivedImlet::State::available;
        bool checked = true;
        bool running = false;
        bool canStart = false;
        QString summary;
        std::optional<QByteArray> icon;
    };
    static ReceivedImlet item(const Shared &shared);
    // A card whose person id is `ownerID`'s as the store keys joins.
    static ProfileInvite pendingCard(const QString &name);

private:
    QString m_folder;
    std::unique_ptr<ProfileStore> m_profile;
    std::unique_ptr<SharingCenter> m_center;
};
