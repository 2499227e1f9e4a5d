#include "ConnectionStore.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingFile.h"
#include "SharingPause.h"
#include "Theme.h"
#include "UuidText.h"

#include "support/FakeServiceDiscovery.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using State = Connection::State;

const QString onesKey = QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=");

// The sheet over a real center whose sharing file the test writes first.
class ShareSheetTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        Theme::shared().setReduceMotion(true);
        notes = commandImlet(QStringLiteral("Notes"), "exit 0\n");
        writeRegistry({notes});
        store = startedStore(registryPath());
        Defaults::shared().setValue(QStringLiteral("profile.name"), QStringLiteral("Me"));
        profile = std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("Imlet/Profile")),
                                                 std::make_shared<MemoryIdentityKeyStorage>());
        pause = std::make_unique<SharingPause>(Defaults::shared());
    }

    void TearDown() override
    {
        host.reset();
        if (store)
            store->setSharing(nullptr);
        center.reset();
        store.reset();
        Theme::shared().setDark(false);
        Theme::shared().setReduceMotion(false);
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        Sandbox::TearDown();
    }

    void add(const QString &id, const QString &name, State state = State::connected, const char *level = nullptr)
    {
        Connection person;
        person.id = id;
        person.name = name;
        person.mac = name + QStringLiteral("'s laptop");
        person.signingKey = onesKey;
        person.state = state;
        person.addedAt = QDateTime::currentDateTimeUtc().addDays(-3);
        person.lastSeen = QDateTime::currentDateTimeUtc().addSecs(-2 * 3600);
        document.connections.append(person);
        if (level)
            document.shares[uuidText(notes.id)][id] = QLatin1String(level);
    }

    void ask(const QString &id)
    {
        if (!document.shareRequests)
            document.shareRequests = QMap<QString, QStringList>();
        (*document.shareRequests)[uuidText(notes.id)].append(id);
    }

    QQuickItem *show(int height = 520)
    {
        QDir().mkpath(path(QStringLiteral("Imlet")));
        QFile file(path(QStringLiteral("Imlet/sharing.json")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*document.encode());
        file.close();
        SharingCenter::Setup setup;
        setup.registry = store.get();
        setup.port = 0;
        setup.discovery = std::make_unique<FakeServiceDiscovery>();
        setup.pause = pause.get();
        center = std::make_unique<SharingCenter>(*profile, path(QStringLiteral("Imlet")), std::move(setup));
        store->setSharing(center.get());
        host = std::make_unique<ItemHost>(QSize(480, height));
        QQuickItem *sheet = host->add(QStringLiteral("app/ShareSheet.qml"),
                                      {{"center", QVariant::fromValue(center.get())},
                                       {"projectID", uuidText(notes.id)},
                                       {"projectName", notes.name}});
        EXPECT_TRUE(sheet) << host->errors().join('\n').toStdString();
        return sheet;
    }

    QString stored(const QString &id) const
    {
        return QJsonDocument::fromJson(readFile(path(QStringLiteral("Imlet/sharing.json"))))
            .object()
            .value(QStringLiteral("shares"))
            .toObject()
            .value(uuidText(notes.id))
            .toObject()
            .value(id)
            .toString();
    }

    void shoot(const QString &name)
    {
        host->grab();
        host->saveScreenshot(name + QStringLiteral("-light.png"));
        Theme::shared().setDark(true);
        host->grab();
        host->saveScreenshot(name + QStringLiteral("-dark.png"));
        Theme::shared().setDark(false);
    }

    ProjectRecord notes;
    SharingFile document;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<SharingPause> pause;
    std::unique_ptr<SharingCenter> center;
    std::unique_ptr<ItemHost> host;
    MessageCatcher catcher;
};

TEST_F(ShareSheetTest, TickingAndApprovingFromTheSheetReachTheSharingFile)
{
    add("ann", "Ann");
    add("bo", "Bo <b>Bold</b>", State::connected, "openAndStart");
    add("cy", "Cy", State::waiting);
    add("di", "Di");
    ask("di");
    QQuickItem *sheet = show();
    ASSERT_TRUE(sheet);
    shoot(QStringLiteral("share-sheet-3-people"));

    clickCentre(host->window(), itemNamed(sheet, "share-ann"));
    EXPECT_TRUE(waitUntil([&] { return stored("ann") == "open"; }));
    EXPECT_TRUE(waitUntil([&] { return itemNamed(sheet, "level-ann") && itemNamed(sheet, "level-ann")->isVisible(); }));

    clickCentre(host->window(), itemNamed(sheet, "approve-di"));
    EXPECT_TRUE(waitUntil([&] { return stored("di") == "open"; }));
    EXPECT_TRUE(waitUntil([&] { return itemNamed(sheet, "share-di") != nullptr; }));
    EXPECT_EQ(itemNamed(sheet, "status-cy")->property("text").toString(), "Waiting for them to connect");

    QSignalSpy done(sheet, SIGNAL(done()));
    clickCentre(host->window(), itemNamed(sheet, "shareDone"));
    EXPECT_EQ(done.size(), 1);
}

TEST_F(ShareSheetTest, NinePeopleGetTheSummaryAndTheSearchBox)
{
    for (int i = 0; i < 9; ++i)
        add(QStringLiteral("p%1").arg(i), QStringLiteral("Person %1").arg(i), State::connected, i < 4 ? "open" : nullptr);
    ask("p8");
    add("q1", "Quinn");
    ask("q1");
    add("q2", "Ray");
    ask("q2");
    QQuickItem *sheet = show(600);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(itemNamed(sheet, "peopleSearch")->isVisible());
    EXPECT_EQ(itemNamed(sheet, "moreRequests")->property("text").toString(), "1 more");
    shoot(QStringLiteral("share-sheet-9-people-3-requests"));
}

} // namespace
