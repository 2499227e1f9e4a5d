#include "PortEditorModel.h"

#include "ManagedRun.h"
#include "RegistryStore.h"
#include "UuidText.h"

#include "support/FreePort.h"
#include "support/ListenerSandbox.h"
#include "support/ManualClock.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kEmpty = QStringLiteral("Type a port, or use the suggestion.");
const QString kRange = QStringLiteral("Ports go from 1024 to 65535.");
const QString kFree = QStringLiteral("Free");

// The environment a process started with, as its /proc file has it.
QStringList environmentOf(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QChar(0), Qt::SkipEmptyParts);
}

std::unique_ptr<PortEditorModel> editorFor(RegistryStore &store, const ProjectRecord &record)
{
    auto model = std::make_unique<PortEditorModel>();
    model->setStore(&store);
    model->setImletId(uuidText(record.id));
    model->appear();
    return model;
}

// The text alone decides whether it is a port: spaces and tabs around it
// and a plus sign go, nothing else does.
TEST(PortEditorModel, ReadsOnlyWholePortsFrom1024To65535)
{
    const struct {
        const char *text;
        int port;
    } rows[] = {
        {" \t4100\t ", 4100},
        {"+4100", 4100},
        {"1024", 1024},
        {"65535", 65535},
        {"1023", 0},
        {"65536", 0},
        {"-4100", 0},
        {"41 00", 0},
        {"4100a", 0},
        {"+", 0},
        {"", 0},
        {"\n4100", 0},                     // a line break is no space
        {"184467440737095516174100", 0},   // overflows any integer
        {"\u0664\u0661\u0660\u0660", 0},   // digits of another script
    };
    for (const auto &row : rows)
        EXPECT_EQ(PortEditorModel::parsedPort(QString::fromUtf8(row.text)).value_or(0), row.port) << row.text;
}

// A stopped imlet beside the things that can hold a port: another imlet's
// run, a server started in a terminal, and nothing.
class PortEditorModelTest : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        outsidePort = freeLoopbackPort();
        outside = listen(outsidePort, QStringLiteral("elsewhere"));
        ASSERT_GT(outside, 1);
        otherPort = freeLoopbackPort();
        other = bashImlet(QStringLiteral("api"), kServeOnPort, otherPort);
        site = bashImlet(QStringLiteral("site"), "exec sleep 600\n");
    }

    void startOther()
    {
        store->open(other, false);
        ASSERT_TRUE(waitUntil([&] { return isLiveOn(other.id, otherPort); })) << store->errorMessage().toStdString();
    }

    int outsidePort = 0;
    pid_t outside = -1;
    int otherPort = 0;
    ProjectRecord other;
    ProjectRecord site;
};

TEST_F(PortEditorModelTest, LineSaysWhatHoldsTheTypedPort)
{
    storeWith({site, other});
    startOther();
    // Time stands still: every keystroke below falls within one second.
    ManualClock clock;
    store->listenerScan().setClock([&] { return clock.now(); });
    const auto model = editorFor(*store, site);
    const int free = freeLoopbackPort();
    const int suggested = model->suggested();
    ASSERT_GT(suggested, 0);

    const struct {
        const char *what;
        QString text;
        QString line;
        QString tone;
        bool canSave;
        bool showsUse;
    } rows[] = {
        {"an empty field asks for a port", "", kEmpty, "secondary", false, true},
        {"spaces alone are empty", " \t ", kEmpty, "secondary", false, true},
        {"no number is no port", "http", kRange, "busy", false, true},
        {"too low", "80", kRange, "busy", false, true},
        {"a free port", QString::number(free), kFree, "live", true, true},
        {"the suggestion itself hides Use", QString::number(suggested), kFree, "live", true, false},
        {"another imlet's port names it", QString::number(otherPort), "In use by api", "busy", true, true},
        {"a terminal's server names its process",
         "  " + QString::number(outsidePort), QStringLiteral("In use by python3 (PID %1)").arg(outside), "busy", true,
         true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        model->setText(row.text);
        EXPECT_EQ(model->lineText(), row.line);
        EXPECT_EQ(model->lineTone(), row.tone);
        EXPECT_EQ(model->lineSymbol().isEmpty(), row.tone == "secondary");
        EXPECT_EQ(model->canSave(), row.canSave);
        EXPECT_EQ(model->showsUse(), row.showsUse);
    }
    // The suggestion and every keystroke shared one look at the socket
    // table and one walk over the processes.
    EXPECT_EQ(store->listenerScan().scans(), 1u);
    EXPECT_EQ(store->listenerScan().walks(), 1u);
}

// Its own run listening on the port is no clash, and it is left out of the
// list of running imlets, which names the others with their ports.
TEST_F(PortEditorModelTest, OwnRunIsFreeAndOnlyOthersAreListed)
{
    const int ownPort = freeLoopbackPort();
    site = bashImlet(QStringLiteral("site"), kServeOnPort, ownPort);
    storeWith({site, other});
    store->open(site, false);
    ASSERT_TRUE(waitUntil([&] { return isLiveOn(site.id, ownPort); }));

    const auto alone = editorFor(*store, site);
    EXPECT_EQ(alone->text(), QString::number(ownPort));
    EXPECT_EQ(alone->lineText(), kFree);
    EXPECT_TRUE(alone->running().isEmpty());

    QSignalSpy changed(alone.get(), &PortEditorModel::changed);
    startOther();
    // The store's run changes refresh the list without a key pressed.
    EXPECT_FALSE(changed.isEmpty());
    ASSERT_EQ(alone->running().size(), 1);
    const QVariantMap row = alone->running().first().toMap();
    EXPECT_EQ(row.value("id").toString(), uuidText(other.id));
    EXPECT_EQ(row.value("name").toString(), "api");
    EXPECT_EQ(row.value("ports").toString(), ":" + QString::number(otherPort));
}

// The field starts with the preferred port, else with the next free one;
// the search skips what is held and never goes past 65535, so the last
// port has no suggestion and no Use button.
TEST_F(PortEditorModelTest, OpensOnThePreferredPortElseTheSuggestion)
{
    ProjectRecord held = site, last = site, plain = site;
    held.id = QUuid::createUuid();
    held.preferredPort = outsidePort - 1;
    last.id = QUuid::createUuid();
    last.preferredPort = 65535;
    plain.id = QUuid::createUuid();
    storeWith({held, last, plain});

    const auto belowHeld = editorFor(*store, held);
    EXPECT_EQ(belowHeld->text(), QString::number(outsidePort - 1));
    EXPECT_GT(belowHeld->suggested(), outsidePort);
    EXPECT_TRUE(belowHeld->showsLetAppDecide());
    EXPECT_EQ(belowHeld->title(), "Port for site");

    const auto atTheTop = editorFor(*store, last);
    EXPECT_EQ(atTheTop->text(), "65535");
    EXPECT_EQ(atTheTop->suggested(), 0);
    EXPECT_FALSE(atTheTop->showsUse());
    atTheTop->setText("");
    EXPECT_FALSE(atTheTop->showsUse());

    const auto without = editorFor(*store, plain);
    EXPECT_GT(without->suggested(), 3000);
    EXPECT_EQ(without->text(), QString::number(without->suggested()));
    EXPECT_FALSE(without->showsUse());
    EXPECT_FALSE(without->showsLetAppDecide());
    without->setText("5000");
    EXPECT_TRUE(without->showsUse());
    without->useSuggestion();
    EXPECT_EQ(without->text(), QString::number(without->suggested()));
}

TEST_F(PortEditorModelTest, SavingAStoppedImletStoresThePortAndStartsNothing)
{
    storeWith({site});
    const auto model = editorFor(*store, site);
    QSignalSpy closed(model.get(), &PortEditorModel::closeRequested);
    EXPECT_EQ(model->saveTitle(), "Save");

    model->setText("65536");
    EXPECT_FALSE(model->save());
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_EQ(store->record(site.id)->preferredPort, std::nullopt);

    model->setText(" 4100 ");
    EXPECT_TRUE(model->save());
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(store->record(site.id)->preferredPort, 4100);
    EXPECT_FALSE(store->isRunning(site.id));
}

// A running imlet is stopped and started again, and the new run is given
// the port in PORT.
TEST_F(PortEditorModelTest, RestartOnPortRestartsTheRunWithPortInItsEnvironment)
{
    storeWith({site});
    store->open(site, false);
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(site.id); })) << store->errorMessage().toStdString();
    const pid_t before = store->run(site.id)->processGroup();

    const auto model = editorFor(*store, site);
    model->setText("port");
    EXPECT_EQ(model->saveTitle(), "Restart on \u2026");
    EXPECT_FALSE(model->canSave());
    model->setText("4000");
    EXPECT_EQ(model->saveTitle(), "Restart on 4000");
    ASSERT_TRUE(model->save());

    EXPECT_EQ(store->record(site.id)->preferredPort, 4000);
    ASSERT_TRUE(waitUntil([&] {
        const ManagedRun *run = store->run(site.id);
        return run && run->isRunning() && run->processGroup() != before &&
               environmentOf(run->processGroup()).contains("PORT=4000");
    })) << store->errorMessage().toStdString();
}

TEST_F(PortEditorModelTest, LetTheAppDecideClearsThePreferredPort)
{
    site.preferredPort = 4100;
    storeWith({site});
    store->open(site, false);
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(site.id); }));
    const pid_t before = store->run(site.id)->processGroup();
    ASSERT_TRUE(environmentOf(before).contains("PORT=4100"));

    const auto model = editorFor(*store, site);
    ASSERT_TRUE(model->showsLetAppDecide());
    QSignalSpy closed(model.get(), &PortEditorModel::closeRequested);
    model->letAppDecide();
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(store->record(site.id)->preferredPort, std::nullopt);
    EXPECT_FALSE(model->showsLetAppDecide());
    // The restarted run is no longer handed the old port.
    ASSERT_TRUE(waitUntil([&] {
        const ManagedRun *run = store->run(site.id);
        return run && run->isRunning() && run->processGroup() != before;
    }));
    EXPECT_FALSE(environmentOf(store->run(site.id)->processGroup()).contains("PORT=4100"));
}

TEST_F(PortEditorModelTest, CancelStoresNothing)
{
    site.preferredPort = 4100;
    storeWith({site});
    const auto model = editorFor(*store, site);
    QSignalSpy closed(model.get(), &PortEditorModel::closeRequested);
    model->setText("4200");
    model->cancel();
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(store->record(site.id)->preferredPort, 4100);
}

}
