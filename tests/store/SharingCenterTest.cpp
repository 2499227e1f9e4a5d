#include "SharingCenter.h"

#include "ConnectionStore.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"

#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

class SharingCenterTest : public Sandbox
{
protected:
    // The identity kept in a file, as it is on a computer without a keyring.
    std::unique_ptr<ProfileStore> profileWithKeysAt(const QString &identityPath)
    {
        return std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("Imlet/Profile")),
                                              std::make_shared<FileIdentityKeyStorage>(identityPath));
    }
};

TEST_F(SharingCenterTest, InvitesCarryTheUsersOwnIdentityOnceStarted)
{
    const QString identity = path(QStringLiteral(".local/share/Imlet/identity"));
    QDir().mkpath(path(QStringLiteral(".local/share/Imlet")));
    const auto profile = profileWithKeysAt(identity);
    SharingCenter center(*profile, path(QStringLiteral("Imlet")));
    bool started = false;
    center.start([&] { started = true; });
    EXPECT_TRUE(waitUntil([&] { return started; }));
    ASSERT_TRUE(profile->hasKeys());
    EXPECT_TRUE(profile->keysNotice().isEmpty());
    EXPECT_EQ(QFileInfo(identity).size(), 64) << "a first start makes and keeps the identity";

    const ProfileInvite invite = center.connections()->makeInvite(std::nullopt, {});
    EXPECT_EQ(invite.peerID(), profile->id());
    EXPECT_TRUE(invite.hasValidKeyProof());
    EXPECT_TRUE(center.connections()->pairingKey(*invite.agreementKey)) << "the profile's own keys pair";

    // The user's own invite pasted back is recognised as theirs.
    EXPECT_EQ(std::get<InviteProblem>(center.connections()->parseInvite(invite.link())), InviteProblem::isMine);
}

TEST_F(SharingCenterTest, AnIdentityThatCannotBeReadLeavesANoticeAndMakesNoNewOne)
{
    // Something that is not a file where the identity should be: reading it
    // fails, which must not be taken for "no identity yet".
    const QString identity = path(QStringLiteral(".local/share/Imlet/identity"));
    QDir().mkpath(identity);
    const auto profile = profileWithKeysAt(identity);
    SharingCenter center(*profile, path(QStringLiteral("Imlet")));
    QSignalSpy notice(profile.get(), &ProfileStore::keysNoticeChanged);
    bool started = false;
    center.start([&] { started = true; });
    EXPECT_TRUE(waitUntil([&] { return started; }));
    EXPECT_EQ(notice.size(), 1);
    EXPECT_FALSE(profile->keysNotice().isEmpty());
    EXPECT_TRUE(QFileInfo(identity).isDir()) << "the unreadable identity is left as it was";
    EXPECT_FALSE(center.connections()->pairingKey(QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=")));
}
