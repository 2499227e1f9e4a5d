/*
 * Checks the model behind the sheet that appears when an imlet's port is taken: who holds the
 * port, what stopping the holder would end, and which other port could be used. The first part
 * feeds made-up conflicts to a model with a fixed clock and no store, so each text can be compared
 * word for word. The second part uses a real server on the port and a real store. There the holder
 * has to listen before the imlet is opened, since that is what creates the conflict the model
 * receives. Each of those tests then takes one way out: stop the holder, type a port, or take the
 * next free one.
 */
#include "PortConflictModel.h"

#include "CommandBus.h"
#include "ManagedRun.h"
#include "PortScanner.h"
#include "ProcTable.h"
#include "QmlValues.h"
#include "RegistryStore.h"
#include "Timestamp.h"

#include "support/FreePort.h"
#include "support/ListenerSandbox.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace {

// A fixed moment for the model's clock, so that ages such as "2 h ago" come out the same on every
// run.
const QDateTime kNow = QDateTime(QDate(2025, 3, 14), QTime(9, 30), Qt::UTC);

// Every call makes a new id, so two imlets with the same name are still different ones.
ProjectRecord imletNamed(const QString &name)
{
    return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Codex"),
                         QStringLiteral("~/work/") + name, LaunchAction::none(), std::nullopt, std::nullopt, false,
                         QStringLiteral("2025-03-14T09:26:53.589Z"), QStringLiteral("2025-03-14T09:26:53.589Z"));
}

// A vite server in a group of three, with a second port and two browser tabs.
PortKeeper::Conflict viteConflict()
{
    PortKeeper::Conflict c;
    c.project = imletNamed(QStringLiteral("site"));
    c.port = 3000;
    // Holder and details describe the same process twice, so pid, group and name must agree with
    // the fields set below.
    c.holder = {4242, 4240, QStringLiteral("node"), false};
    PortScanner::HolderDetails &d = c.details;
    d.pid = 4242;
    d.processGroup = 4240;
    d.name = QStringLiteral("node");
    d.command = QStringLiteral("node …/node_modules/.bin/vite --port 3000");
    d.startedWith = QStringLiteral("npm run dev");
    d.folder = QStringLiteral("~/work/site");
    // 150 minutes is two and a half hours, which the texts below round down to "2 h ago".
    d.startedAt = kNow.addSecs(-150 * 60);
    d.startedFrom = QStringLiteral("Terminal");
    d.processCount = 3;
    d.otherPorts = {5174};
    d.connections = 2;
    d.canStop = true;
    return c;
}

std::unique_ptr<PortConflictModel> modelOf(const PortKeeper::Conflict &conflict)
{
    auto model = std::make_unique<PortConflictModel>();
    // The clock is replaced before the conflict is set, so nothing is worked out from the real
    // time.
    model->now = [] { return kNow; };
    model->setConflict(conflict);
    return model;
}

QString rowValue(const PortConflictModel &model, const QString &label)
{
    for (const QVariant &row : model.detailRows()) {
        const QVariantMap map = row.toMap();
        if (map.value("label").toString() == label)
            return map.value("value").toString();
    }
    // A marker instead of an empty text, so that a missing row is not mistaken for a row with an
    // empty value.
    return QStringLiteral("<no row>");
}

// Gathers the model's main texts and the values of all detail rows, for checks that something
// appears in none of them.
QStringList everyText(const PortConflictModel &model)
{
    QStringList texts{model.title(),   model.holderTitle(), model.holderCommand(), model.holderSubtitle(),
                      model.warning(), model.stopTitle(),   model.customMessage()};
    for (const QVariant &row : model.detailRows())
        texts << row.toMap().value("value").toString();
    return texts;
}

TEST(PortConflictModel, HolderCardAndWarningTellWhoHoldsThePort)
{
    struct Row {
        const char *what;
        // Changes a fresh viteConflict(), so a row states only how it differs from the plain case.
        std::function<void(PortKeeper::Conflict &)> arrange;
        QString title;
        QString command;
        QString subtitle;
        bool imletIcon;
        QString symbol;
        QString warning;
        QString warningSymbol;
        QString stopTitle;
        bool stopIsDefault;
        bool stopComesFirst;
    };
    // Follows from viteConflict(): three processes in the group, one other port, which is
    // therefore named, and two connections.
    const QString summary = QStringLiteral("Stopping it ends 3 processes, frees port 5174 too and closes 2 open "
                                           "connections, likely browser tabs. Anything unsaved in it is lost.");
    const Row rows[] = {
        {"an unrelated process", [](PortKeeper::Conflict &) {}, "node", "node …/node_modules/.bin/vite --port 3000",
         "~/work/site · from Terminal · 2 h ago", false, "terminal", summary, "", "Stop It and Start", true, false},
        {"another imlet's run: its name, no command, no unsaved-work sentence",
         [](PortKeeper::Conflict &c) { c.holderImlet = imletNamed("api"); }, "api", "", "Running in Imlet · 2 h ago",
         true, "terminal",
         "Stopping it stops api in Imlet, frees port 5174 too and closes 2 open connections, likely browser tabs.", "",
         "Stop api and Start", true, false},
        {"an outside copy of the imlet itself, named as the project is",
         [](PortKeeper::Conflict &c) {
             // A copy of the project keeps its id while the name differs. The title must still say
             // "site", which shows that the name is taken from the project and not from the copy.
             c.outsideImlet = c.project;
             c.outsideImlet->name = QStringLiteral("site (old name)");
         },
         "site, started outside Imlet", "node …/node_modules/.bin/vite --port 3000",
         "~/work/site · from Terminal · 2 h ago", true, "terminal", summary, "", "Stop It and Start", true, false},
        {"a database that may be stopped: warned, new port first",
         [](PortKeeper::Conflict &c) { c.details.name = c.holder.name = QStringLiteral("Postgres"); }, "Postgres",
         "node …/node_modules/.bin/vite --port 3000", "~/work/site · from Terminal · 2 h ago", false,
         "cylinder.split.1x2",
         "This looks like a database (Postgres). Other apps may rely on it, so starting on a new port is safer.",
         "exclamationmark.triangle.fill", "Stop It and Start", false, true},
        {"a process Imlet may not signal: no stop at all",
         [](PortKeeper::Conflict &c) { c.details.canStop = false; }, "node",
         "node …/node_modules/.bin/vite --port 3000", "~/work/site · from Terminal · 2 h ago", false, "terminal",
         "Imlet can't stop this process: it belongs to the system or another user. Start site on a new port instead.",
         "lock", "Stop It and Start", false, false},
    };
    for (const Row &row : rows) {
        PortKeeper::Conflict conflict = viteConflict();
        row.arrange(conflict);
        const auto model = modelOf(conflict);
        EXPECT_EQ(model->title(), "Port 3000 is already in use") << row.what;
        EXPECT_EQ(model->holderTitle(), row.title) << row.what;
        EXPECT_EQ(model->holderCommand(), row.command) << row.what;
        EXPECT_EQ(model->holderSubtitle(), row.subtitle) << row.what;
        EXPECT_EQ(model->showsImletIcon(), row.imletIcon) << row.what;
        EXPECT_EQ(model->holderSymbol(), row.symbol) << row.what;
        EXPECT_EQ(model->warning(), row.warning) << row.what;
        EXPECT_EQ(model->warningSymbol(), row.warningSymbol) << row.what;
        EXPECT_EQ(model->stopTitle(), row.stopTitle) << row.what;
        EXPECT_EQ(model->canStop(), conflict.details.canStop) << row.what;
        // Being the default and standing first are separate answers. Stopping a plain process is
        // the default but does not stand first, for a database it is the other way round, and for
        // a process that cannot be stopped both are false.
        EXPECT_EQ(model->stopIsDefault(), row.stopIsDefault) << row.what;
        EXPECT_EQ(model->stopComesFirst(), row.stopComesFirst) << row.what;
    }
}

// The socket table shows a port of another user, or of the system, without
// its process: there is no name, and the pid the scan gives is -1.
TEST(PortConflictModel, AHolderOfAnotherUserIsNamedSoAndShowsNoPid)
{
    // Starts from an empty conflict, so command, folder, start time and the rest are missing too,
    // and canStop keeps its initial value, which must mean no.
    PortKeeper::Conflict conflict;
    conflict.project = imletNamed(QStringLiteral("site"));
    conflict.port = 8080;
    conflict.holder = {-1, -1, QString(), true};
    conflict.details.pid = -1;
    conflict.details.processGroup = -1;
    const auto model = modelOf(conflict);

    EXPECT_EQ(model->holderTitle(), "The system or another user");
    EXPECT_EQ(model->warning(), "Imlet can't stop this process: it belongs to the system or another user. Start site "
                                "on a new port instead.");
    EXPECT_EQ(model->warningSymbol(), "lock");
    EXPECT_FALSE(model->canStop());
    EXPECT_FALSE(model->stopAndStart()) << "never offered, never done";
    EXPECT_EQ(rowValue(*model, "Process"), "Belongs to the system or another user");
    // The -1 is only a mark for "unknown" and must not turn up as a PID in the title, the rows or
    // any other text gathered here.
    for (const QString &text : everyText(*model))
        EXPECT_FALSE(text.contains("-1")) << text.toStdString();

    // The same through the QML form the sheet is given.
    PortConflictModel fromQml;
    // The missing name and the -1 have to survive the conversion to a map and back, or the sheet
    // would show another holder than the model built directly.
    fromQml.setConflictForQml(QmlValues::portConflict(conflict));
    EXPECT_EQ(fromQml.holderTitle(), "The system or another user");
}

TEST(PortConflictModel, StopSummaryNamesWhatStoppingEnds)
{
    struct Row {
        const char *what;
        int processCount;
        QList<int> otherPorts;
        int connections;
        QString summary;
    };
    // Ports and connections are extras to the sentence about processes. None leaves the sentence
    // alone, one is joined with ", and", and two are listed as ", … and …". A single other port is
    // named, as in "port 5174", while several are counted, as in "2 other ports".
    const Row rows[] = {
        {"a lone process with nothing else", 1, {}, 0,
         "Stopping it ends this process. Anything unsaved in it is lost."},
        {"one extra joins with a comma and 'and'", 1, {5174}, 0,
         "Stopping it ends this process, and frees port 5174 too. Anything unsaved in it is lost."},
        {"one browser tab", 2, {}, 1,
         "Stopping it ends 2 processes, and closes 1 open connection, likely a browser tab. Anything unsaved in it is "
         "lost."},
        {"two extras: other ports counted", 1, {5174, 5175}, 1,
         "Stopping it ends this process, frees 2 other ports too and closes 1 open connection, likely a browser tab. "
         "Anything unsaved in it is lost."},
    };
    for (const Row &row : rows) {
        PortKeeper::Conflict conflict = viteConflict();
        conflict.details.processCount = row.processCount;
        conflict.details.otherPorts = row.otherPorts;
        conflict.details.connections = row.connections;
        EXPECT_EQ(modelOf(conflict)->stopSummary(), row.summary) << row.what;
    }
}

TEST(PortConflictModel, DetailsListTheHoldersFacts)
{
    const auto model = modelOf(viteConflict());
    QStringList labels;
    // An asterisk marks a row shown in a monospaced font, so one comparison covers the labels,
    // their order and their font.
    for (const QVariant &row : model->detailRows())
        labels << row.toMap().value("label").toString() + (row.toMap().value("monospaced").toBool() ? "*" : "");
    EXPECT_EQ(labels, (QStringList{"Process", "Command*", "Folder*", "Started", "Also uses*", "Clients"}));
    EXPECT_EQ(rowValue(*model, "Process"), "node (PID 4242) · 3 in its group");
    EXPECT_EQ(rowValue(*model, "Started"), "from Terminal, 2 h ago");
    EXPECT_EQ(rowValue(*model, "Also uses"), ":5174");
    EXPECT_EQ(rowValue(*model, "Clients"), "2 open connections");

    PortKeeper::Conflict bare = viteConflict();
    // Facts that are not known lose their whole row. With a single process, the part about the
    // group also drops out of the "Process" row.
    bare.details.command.reset();
    bare.details.folder.reset();
    bare.details.startedFrom.reset();
    bare.details.otherPorts.clear();
    bare.details.processCount = 1;
    bare.details.connections = 1;
    const auto few = modelOf(bare);
    labels.clear();
    for (const QVariant &row : few->detailRows())
        labels << row.toMap().value("label").toString();
    EXPECT_EQ(labels, (QStringList{"Process", "Started", "Clients"}));
    EXPECT_EQ(rowValue(*few, "Process"), "node (PID 4242)");
    EXPECT_EQ(rowValue(*few, "Started"), "2 h ago");
    EXPECT_EQ(rowValue(*few, "Clients"), "1 open connection");
    EXPECT_EQ(few->holderSubtitle(), "2 h ago");

    // No connections is a known fact and keeps its row, unlike a missing one. With the start time
    // gone as well, the subtitle has no part left, since folder and origin were cleared above.
    bare.details.connections = 0;
    bare.details.startedAt.reset();
    EXPECT_EQ(rowValue(*modelOf(bare), "Clients"), "No open connections");
    EXPECT_EQ(modelOf(bare)->holderSubtitle(), "");
}

TEST(PortConflictModel, AgeCountsWholeMinutes)
{
    struct Row {
        qint64 secondsAgo;
        const char *age;
    };
    // Units are rounded down and change at the full hour and the full day: 59 minutes 59 seconds
    // is still "59 min ago", and 1500 minutes, which is 25 hours, is "1 day ago". A start in the
    // future, as with -600, reads "just now" instead of a negative age.
    const Row rows[] = {
        {30, "just now"},           {-600, "just now"},        {90, "1 min ago"},
        {59 * 60 + 59, "59 min ago"}, {150 * 60, "2 h ago"},    {1439 * 60 + 59, "23 h ago"},
        {1500 * 60, "1 day ago"},   {2880 * 60, "2 days ago"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(PortConflictModel::age(kNow.addSecs(-row.secondsAgo), kNow), row.age) << row.secondsAgo;
}

TEST(PortConflictModel, TypedPortIsAWholeNumberFrom1024To65535)
{
    struct Row {
        const char *text;
        std::optional<int> port;
    };
    // Spaces around the number and a plus sign are accepted, and both limits are part of the
    // range. Anything else gives no port: a space or letter inside, an exponent, a number too long
    // for an int, or full-width digits, which are digits in Unicode but not ASCII.
    const Row rows[] = {
        {" 8080 ", 8080}, {"+8080", 8080},   {"1024", 1024},     {"65535", 65535},
        {"80", {}},       {"1023", {}},      {"65536", {}},      {"-3000", {}},
        {"", {}},         {"+", {}},         {"80 80", {}},      {"8080a", {}},
        {"3e3", {}},      {"99999999999999999999", {}},           {"８０８０", {}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(PortConflictModel::customPort(QString::fromUtf8(row.text)), row.port) << row.text;
}

TEST(PortConflictModel, ANewPortNotYetFoundCannotBeUsed)
{
    // The search for a free port goes through the store, and this model has none. Zero therefore
    // stands for "not found", with an empty help text and a start that refuses.
    const auto model = modelOf(viteConflict());
    EXPECT_EQ(model->newPort(), 0) << "no store to search with";
    EXPECT_EQ(model->newPortHelp(), "");
    EXPECT_FALSE(model->startOnNewPort());
}

TEST(PortConflictModel, TheQmlFormReadsBackAsTheSameConflict)
{
    PortKeeper::Conflict conflict = viteConflict();
    conflict.holderImlet = imletNamed(QStringLiteral("api"));
    // Gives the optional port a value, so the comparison also covers it in the nested imlet.
    conflict.holderImlet->preferredPort = 3000;
    conflict.details.startedAt = QDateTime::fromSecsSinceEpoch(kNow.toSecsSinceEpoch(), Qt::UTC);
    const auto read = PortConflictModel::conflictFrom(QmlValues::portConflict(conflict));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, conflict);
    // Neither an empty value nor a map that holds just the port is enough to make a conflict, so
    // both give nothing instead of a half-filled one.
    EXPECT_FALSE(PortConflictModel::conflictFrom(QVariant()));
    EXPECT_FALSE(PortConflictModel::conflictFrom(QVariantMap{{"port", 3000}}));
}

TEST(PortConflictModel, ShowInPortsAsksForThePortsPage)
{
    // The spy has to exist before the call, because it records only what is emitted after it was
    // connected.
    QSignalSpy pages(&CommandBus::shared(), &CommandBus::showPage);
    modelOf(viteConflict())->showInPorts();
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.first().first().toString(), "ports");
}

// A real server holds the imlet's port; the imlet's start script is a bash
// script that serves on $PORT, as Imlet writes them.
class PortConflictModelRun : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        port = freeLoopbackPort();
        // The holder must be listening before open() below, or the imlet would simply start and
        // there would be no conflict to show.
        holder = listen(port, QStringLiteral("elsewhere"));
        ASSERT_GT(holder, 1);
        record = bashImlet(QStringLiteral("site"), kServeOnPort, port);
        RegistryStore &s = storeWith({record});
        s.open(record, true);
        ASSERT_TRUE(s.portConflict()) << "the start waits for the user";
        // The store has recorded the conflict without starting the imlet. A failed ASSERT in SetUp
        // also keeps the test body from running, so the tests can rely on this state.
        ASSERT_FALSE(s.run(record.id));
        model.setStore(&s);
        // As the sheet has it: the store's QML form.
        model.setConflictForQml(s.portConflictForQml());
        ASSERT_TRUE(model.valid());
    }
    void TearDown() override
    {
        // The model is a member of the fixture and outlives this function, so it has to let go of
        // the store before the base class tears down.
        model.setStore(nullptr);
        ListenerSandbox::TearDown();
    }

    bool holderLives() const
    {
        const auto stat = ProcTable::stat(holder);
        // A process that has ended but has not been collected by its parent stays in the table
        // with state 'Z', so finding an entry is not enough. The port must still be held too.
        return stat && stat->state != 'Z' && PortScanner::holder(port).has_value();
    }

    int port = 0;
    pid_t holder = -1;
    ProjectRecord record;
    PortConflictModel model;
};

TEST_F(PortConflictModelRun, ShowsTheHolderAndStopsItBeforeTheStart)
{
    EXPECT_EQ(model.title(), QStringLiteral("Port %1 is already in use").arg(port));
    EXPECT_EQ(model.holderTitle(), "python3");
    EXPECT_EQ(model.holderCommand(), QStringLiteral("python3 -m http.server %1 --bind 127.0.0.1").arg(port));
    // No "in its group" part, as the server is a lone process, which also fits the "ends this
    // process" wording of the warning.
    EXPECT_EQ(rowValue(model, "Process"), QStringLiteral("python3 (PID %1)").arg(holder));
    EXPECT_EQ(rowValue(model, "Folder"), "~/elsewhere");
    EXPECT_TRUE(model.holderSubtitle().startsWith("~/elsewhere · ")) << model.holderSubtitle().toStdString();
    EXPECT_EQ(model.warning(), "Stopping it ends this process. Anything unsaved in it is lost.");
    EXPECT_TRUE(model.stopIsDefault());
    EXPECT_GT(model.newPort(), port) << "the search starts at the port in use";
    EXPECT_EQ(model.customText(), QString::number(model.newPort())) << "the field starts with the proposed port";

    // The call returns once the stop and start are under way, so the imlet is waited for. It must
    // come up on the same port, which is possible only after the holder has let go of it.
    ASSERT_TRUE(model.stopAndStart());
    EXPECT_TRUE(waitUntil([&] { return isLiveOn(record.id, port); }));
    // Both a missing entry and a zombie count as ended, since the holder may not have been
    // collected yet.
    EXPECT_FALSE(ProcTable::stat(holder) && ProcTable::stat(holder)->state != 'Z') << "the holder was ended";
    EXPECT_TRUE(store->errorMessage().isEmpty()) << store->errorMessage().toStdString();
}

TEST_F(PortConflictModelRun, AChosenPortStartsTheImletThereAndLeavesTheHolder)
{
    // This server belongs to the test process itself, so the message expected below carries the
    // test's own name and PID. Port 0 lets the system pick a free port.
    QTcpServer busy;
    ASSERT_TRUE(busy.listen(QHostAddress::LocalHost, 0));
    // Lookups share a listener scan for a second, and the sheet's opening
    // made one before this server listened.
    store->listenerScan().clear();
    struct Row {
        const char *what;
        QString text;
        QString message;
        bool enabled;
    };
    // Shown both for an empty field and for a usable port, so this text alone does not tell
    // whether the start is possible.
    const QString hint = "Passed to site as PORT. Works when its start script or framework reads PORT.";
    const Row rows[] = {
        {"nothing typed", "", hint, false},
        {"below 1024", "80", "Use a number from 1024 to 65535.", false},
        {"the port in use", QString::number(port), "That's the port in use.", false},
        {"a port a process holds", QString::number(busy.serverPort()),
         QStringLiteral("%1 (PID %2) is using %3.")
             .arg(ProcTable::name(::getpid()))
             .arg(::getpid())
             .arg(busy.serverPort()),
         false},
    };
    for (const Row &row : rows) {
        model.setCustomText(row.text);
        EXPECT_EQ(model.customMessage(), row.message) << row.what;
        // An empty field blocks the start without a warning, since the user has done nothing wrong
        // yet.
        EXPECT_EQ(model.customMessageIsWarning(), row.message != hint) << row.what;
        EXPECT_EQ(model.canStartOnCustomPort(), row.enabled) << row.what;
        // The start itself has to refuse as well and not rely on the button being disabled.
        EXPECT_FALSE(model.startOnCustomPort()) << row.what;
    }
    // None of the refused attempts may have started a run, or the start on the chosen port below
    // would prove nothing.
    EXPECT_FALSE(store->run(record.id));

    const int chosen = freeLoopbackPort();
    // The spaces show that the field's text is trimmed on the way to a real start, not just in
    // customPort().
    model.setCustomText(QStringLiteral(" %1 ").arg(chosen));
    EXPECT_EQ(model.customMessage(), hint);
    EXPECT_TRUE(model.canStartOnCustomPort());
    model.setRememberCustom(true);
    ASSERT_TRUE(model.startOnCustomPort());
    EXPECT_TRUE(waitUntil([&] { return isLiveOn(record.id, chosen); }));
    // Choosing another port must leave the holder running and still on its port.
    EXPECT_TRUE(holderLives());
    EXPECT_EQ(store->record(record.id)->preferredPort, chosen) << "\"Use every time\" keeps the port";
}

TEST_F(PortConflictModelRun, TheNextFreePortStartsTheImletOnce)
{
    // Kept in a variable because the checks after the start need the port that was offered before
    // it.
    const int next = model.newPort();
    ASSERT_GT(next, 0);
    EXPECT_EQ(model.newPortHelp(), QStringLiteral("Starts site on port %1, the next free one").arg(next));
    ASSERT_TRUE(model.startOnNewPort());
    EXPECT_TRUE(waitUntil([&] { return isLiveOn(record.id, next); }));
    EXPECT_TRUE(holderLives());
    EXPECT_EQ(store->record(record.id)->preferredPort, port) << "a one-time port is not remembered";
}

}
