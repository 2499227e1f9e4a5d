/*
 * Drives the shared command bus from C++, from a second thread and from QML, and checks what comes
 * out. A posted name is emitted twice: on the general command signal with its name and object, and
 * on a signal of its own. The object travels as a QVariant, which the static readers turn back
 * into a typed value or refuse. The bus is one instance used by the tests in turn, so a connection
 * that refers to a test's locals must be gone when that test ends.
 */
#include "CommandBus.h"
#include "QmlEngineSetup.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

// kIdText below is this same id in upper case without braces; the two must stay in step.
const QUuid kId = QUuid::fromString(QStringLiteral("{6f1a2b3c-4d5e-4f60-8a7b-9c0d1e2f3a4b}"));

// The signal is kept as SIGNAL() text because the signatures differ, and a string lets one loop
// spy on every row.
struct CommandRow {
    const char *name;
    const char *signal; // SIGNAL() form of the command's own signal
    QVariant object;    // what its posters put in; none for a command without one
};

// The commands as the interface uses them, with the object each carries.
const std::vector<CommandRow> &commandRows()
{
    // The order of the rows is part of the check: their names are collected in this order and
    // compared with names() as a list, so a new command needs its row at the matching place.
    static const std::vector<CommandRow> rows = {
        {"Imlet.newProject", SIGNAL(newProject()), {}},
        {"Imlet.showProject", SIGNAL(showProject(QVariant)), QVariant::fromValue(kId)},
        {"Imlet.showConnection", SIGNAL(showConnection(QVariant)), QStringLiteral("person-7")},
        {"Imlet.editProject", SIGNAL(editProject(QVariant)), QVariant::fromValue(kId)},
        {"Imlet.showSettingsTab", SIGNAL(showSettingsTab(QVariant)), QStringLiteral("shortcuts")},
        {"Imlet.quickOpen", SIGNAL(quickOpen()), {}},
        {"Imlet.focusSearch", SIGNAL(focusSearch()), {}},
        {"Imlet.showPage", SIGNAL(showPage(QVariant)), QStringLiteral("gallery")},
        {"Imlet.switchTab", SIGNAL(switchTab(QVariant)), -1},
        {"Imlet.addWithURL", SIGNAL(addWithURL(QVariant)), QUrl::fromLocalFile(QStringLiteral("/home/me/site"))},
        {"Imlet.addFromFolder", SIGNAL(addFromFolder()), {}},
        {"Imlet.moveSelection", SIGNAL(moveSelection(QVariant)), 1},
        {"Imlet.primaryOnSelection", SIGNAL(primaryOnSelection()), {}},
        {"Imlet.removeSelection", SIGNAL(removeSelection()), {}},
        {"Imlet.moveSessionSelection", SIGNAL(moveSessionSelection(QVariant)), -1},
        {"Imlet.primaryOnSession", SIGNAL(primaryOnSession()), {}},
        {"Imlet.removeSession", SIGNAL(removeSession()), {}},
        {"Imlet.showOutput", SIGNAL(showOutput(QVariant)), QVariant::fromValue(kId)},
        {"Imlet.findInOutput", SIGNAL(findInOutput()), {}},
        {"Imlet.jumpToFirstError", SIGNAL(jumpToFirstError()), {}},
        {"Imlet.resetWindowSize", SIGNAL(resetWindowSize()), {}},
        {"Imlet.recorderStarted", SIGNAL(recorderStarted(QVariant)), QStringLiteral("quickOpen")},
    };
    return rows;
}

TEST(CommandBus, EachNameReachesItsOwnSignalWithItsObject)
{
    CommandBus &bus = CommandBus::shared();
    // A QSignalSpy can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const CommandRow &row : commandRows()) {
        spies.push_back(std::make_unique<QSignalSpy>(&bus, row.signal));
        // A signature that matches no signal gives an invalid spy, which would record nothing.
        // Stopping here names the wrong row instead of failing later on a count.
        ASSERT_TRUE(spies.back()->isValid()) << row.signal;
    }
    QSignalSpy command(&bus, &CommandBus::command);

    QStringList names;
    for (std::size_t i = 0; i < commandRows().size(); ++i) {
        const CommandRow &row = commandRows()[i];
        SCOPED_TRACE(row.name);
        names << QString::fromUtf8(row.name);
        // Spies accumulate, so they are emptied before the post and the counts below belong to
        // this row alone.
        command.clear();
        for (auto &spy : spies)
            spy->clear();

        ASSERT_TRUE(bus.post(QString::fromUtf8(row.name), row.object));

        // Delivered before post returns, and to this command's signal only.
        ASSERT_EQ(command.size(), 1);
        EXPECT_EQ(command.at(0).at(0).toString(), QString::fromUtf8(row.name));
        EXPECT_EQ(command.at(0).at(1), row.object);
        // Spies share the rows' indexes: for row i the spy at i must hold one emission and the
        // others none, which catches a name wired to a neighbour's signal.
        for (std::size_t j = 0; j < spies.size(); ++j)
            EXPECT_EQ(spies[j]->size(), i == j ? 1 : 0) << commandRows()[j].name;
        // An invalid QVariant marks a command without an object. Its signal has no arguments, so
        // reading one would run past an empty list.
        if (row.object.isValid()) {
            ASSERT_EQ(spies[i]->at(0).size(), 1);
            EXPECT_EQ(spies[i]->at(0).at(0), row.object);
            // QVariant equality can hold across numeric types, as with an int -1 and a double -1,
            // so the type is compared separately.
            EXPECT_EQ(spies[i]->at(0).at(0).typeId(), row.object.typeId());
        }
    }
    EXPECT_EQ(CommandBus::names(), names);
}

TEST(CommandBus, TypedPostersPutInTheObjectObserversRead)
{
    CommandBus &bus = CommandBus::shared();
    QSignalSpy command(&bus, &CommandBus::command);
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/me/site"));

    // The checks below read these calls back by index, from showProject at 0 to recorderStarted at
    // 10, so the order here must match theirs.
    bus.postShowProject(kId);
    bus.postEditProject(kId);
    bus.postShowOutput(kId);
    bus.postShowConnection(QStringLiteral("person-7"));
    bus.postShowSettingsTab(QStringLiteral("general"));
    bus.postShowPage(QStringLiteral("ports"));
    bus.postSwitchTab(1);
    bus.postAddWithURL(folder);
    bus.postMoveSelection(-1);
    bus.postMoveSessionSelection(1);
    bus.postRecorderStarted(QStringLiteral("stop"));

    // Fatal, because the lambda below indexes the recorded emissions and would read past the end
    // of a shorter list.
    ASSERT_EQ(command.size(), 11);
    const auto object = [&](int i) { return command.at(i).at(1); };
    EXPECT_EQ(command.at(0).at(0).toString(), QStringLiteral("Imlet.showProject"));
    EXPECT_EQ(CommandBus::idObject(object(0)), kId);
    EXPECT_EQ(command.at(1).at(0).toString(), QStringLiteral("Imlet.editProject"));
    EXPECT_EQ(CommandBus::idObject(object(1)), kId);
    EXPECT_EQ(command.at(2).at(0).toString(), QStringLiteral("Imlet.showOutput"));
    EXPECT_EQ(CommandBus::idObject(object(2)), kId);
    EXPECT_EQ(command.at(3).at(0).toString(), QStringLiteral("Imlet.showConnection"));
    EXPECT_EQ(CommandBus::textObject(object(3)), QStringLiteral("person-7"));
    EXPECT_EQ(command.at(4).at(0).toString(), QStringLiteral("Imlet.showSettingsTab"));
    EXPECT_EQ(CommandBus::textObject(object(4)), QStringLiteral("general"));
    EXPECT_EQ(command.at(5).at(0).toString(), QStringLiteral("Imlet.showPage"));
    EXPECT_EQ(CommandBus::textObject(object(5)), QStringLiteral("ports"));
    EXPECT_EQ(command.at(6).at(0).toString(), QStringLiteral("Imlet.switchTab"));
    EXPECT_EQ(CommandBus::stepObject(object(6)), 1);
    EXPECT_EQ(command.at(7).at(0).toString(), QStringLiteral("Imlet.addWithURL"));
    EXPECT_EQ(CommandBus::urlObject(object(7)), folder);
    EXPECT_EQ(command.at(8).at(0).toString(), QStringLiteral("Imlet.moveSelection"));
    EXPECT_EQ(CommandBus::stepObject(object(8)), -1);
    EXPECT_EQ(command.at(9).at(0).toString(), QStringLiteral("Imlet.moveSessionSelection"));
    EXPECT_EQ(CommandBus::stepObject(object(9)), 1);
    EXPECT_EQ(command.at(10).at(0).toString(), QStringLiteral("Imlet.recorderStarted"));
    EXPECT_EQ(CommandBus::textObject(object(10)), QStringLiteral("stop"));
}

TEST(CommandBus, RefusesNamesThatAreNotCommands)
{
    CommandBus &bus = CommandBus::shared();
    QSignalSpy command(&bus, &CommandBus::command);
    // Near misses of real names: the prefix left out, a letter in the wrong case, a trailing
    // space, the bare prefix. A name must match exactly.
    const char *const names[] = {"showProject", "imlet.showProject", "Imlet.showproject", "Imlet.showProject ",
                                 "Imlet.", ""};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        // The object and the id text are both well formed, so a refusal can come from the name
        // alone.
        EXPECT_FALSE(bus.post(QString::fromUtf8(name), QVariant::fromValue(kId)));
        EXPECT_FALSE(bus.postId(QString::fromUtf8(name), QUuid(kId).toString(QUuid::WithoutBraces)));
    }
    EXPECT_EQ(command.size(), 0);
}

// An object and what the four readers must make of it. An empty optional means that reader must
// refuse the object; a row fills at most one, since the kinds do not overlap.
struct ReaderRow {
    const char *name;
    QVariant object;
    std::optional<QUuid> id;
    std::optional<QString> text;
    std::optional<int> step;
    std::optional<QUrl> url;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints the parameter;
// without it a row would show as raw bytes.
void PrintTo(const ReaderRow &row, std::ostream *os)
{
    *os << row.name;
}

class ObjectReaders : public ::testing::TestWithParam<ReaderRow>
{
};

// The same object goes to all four readers, so a row also shows that the others keep out: 1.0 must
// give step 1 but no id, text or URL.
TEST_P(ObjectReaders, TakeOnlyAnObjectOfTheirOwnKind)
{
    const ReaderRow &row = GetParam();
    EXPECT_EQ(CommandBus::idObject(row.object), row.id);
    EXPECT_EQ(CommandBus::textObject(row.object), row.text);
    EXPECT_EQ(CommandBus::stepObject(row.object), row.step);
    EXPECT_EQ(CommandBus::urlObject(row.object), row.url);
}

const QString kIdText = QStringLiteral("6F1A2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4B");
const QUrl kFolder = QUrl::fromLocalFile(QStringLiteral("/home/me"));

// A step must be whole and fit an int: 1.0 gives 1 and 0.5 gives nothing. 1 shifted left by 32 is
// 4294967296, above 2147483647; mere truncation would turn it into 0, so it must be refused. The
// lambda makes the row's name part of the test's name, so names must be unique and use letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    CommandBus, ObjectReaders,
    ::testing::Values(
        ReaderRow{"no_object", QVariant(), {}, {}, {}, {}},
        ReaderRow{"uuid", QVariant::fromValue(kId), kId, {}, {}, {}},
        ReaderRow{"id_text_is_a_text_not_an_id", kIdText, {}, kIdText, {}, {}},
        ReaderRow{"number_text_is_not_a_step", QStringLiteral("1"), {}, QStringLiteral("1"), {}, {}},
        ReaderRow{"address_text_is_not_a_url", QStringLiteral("file:///home/me"), {}, QStringLiteral("file:///home/me"),
                  {}, {}},
        ReaderRow{"url", kFolder, {}, {}, {}, kFolder},
        ReaderRow{"bytes_are_not_a_text", QByteArray("gallery"), {}, {}, {}, {}},
        ReaderRow{"int", -1, {}, {}, -1, {}},
        ReaderRow{"whole_double_from_qml", 1.0, {}, {}, 1, {}},
        ReaderRow{"fractional_double", 0.5, {}, {}, {}, {}},
        ReaderRow{"long_long", QVariant(qlonglong(-1)), {}, {}, -1, {}},
        ReaderRow{"unsigned_beyond_int", QVariant(qulonglong(1) << 32), {}, {}, {}, {}},
        ReaderRow{"double_beyond_int", 1e12, {}, {}, {}, {}},
        ReaderRow{"bool_is_not_a_step", true, {}, {}, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CommandBus, APostFromAnotherThreadArrivesOnTheMainThread)
{
    CommandBus &bus = CommandBus::shared();
    QThread *deliveredOn = nullptr;
    QVariant object;
    // Without a context object the lambda runs directly in the emitting thread, so currentThread()
    // tells where the bus emitted the signal.
    const QMetaObject::Connection connection =
        QObject::connect(&bus, &CommandBus::switchTab, [&](const QVariant &step) {
            deliveredOn = QThread::currentThread();
            object = step;
        });
    std::unique_ptr<QThread> poster(QThread::create([&bus] { bus.postSwitchTab(-1); }));
    poster->start();
    ASSERT_TRUE(waitUntil([&] { return deliveredOn != nullptr; }));
    // The thread must have finished before the unique_ptr deletes it, as destroying a running
    // QThread aborts the program.
    poster->wait();
    // The lambda refers to locals while the bus outlives the test, so a later switchTab, such as
    // the one posted from QML below, would write to dead variables.
    QObject::disconnect(connection);
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(CommandBus::stepObject(object), -1);
}

TEST(CommandBus, ViewsShareTheApplicationsBus)
{
    QQmlEngine engine;
    setUpQmlEngine(engine);
    QQmlComponent component(&engine);
    // The probe listens through Connections and posts through its functions, so commands cross
    // between C++ and QML in both directions.
    component.setData(R"(
        import QtQml
        import Imlet
        QtObject {
            property var page
            property string outputID: ""
            function editSelected(idText) { return CommandBus.postId("Imlet.editProject", idText) }
            function previousTab() { CommandBus.postSwitchTab(-1) }
            property Connections watcher: Connections {
                target: CommandBus
                function onShowPage(object) { page = object }
                function onShowOutput(object) { outputID = CommandBus.idText(object) }
            }
        })",
                      QUrl(QStringLiteral("file:///CommandBusProbe.qml")));
    // Declared after the engine and the component, so the view is destroyed before them. create()
    // returns null when the QML has errors.
    std::unique_ptr<QObject> view(component.create());
    ASSERT_TRUE(view) << component.errorString().toStdString();

    CommandBus &bus = CommandBus::shared();
    bus.postShowPage(QStringLiteral("ports"));
    // Readable at once, without waiting: a post from this thread is delivered before it returns.
    EXPECT_EQ(view->property("page").toString(), QStringLiteral("ports"));
    bus.postShowOutput(kId);
    EXPECT_EQ(view->property("outputID").toString(), kIdText);

    QSignalSpy edit(&bus, &CommandBus::editProject);
    QSignalSpy tab(&bus, &CommandBus::switchTab);
    QVariant accepted;
    // Untyped QML functions take and return QVariant, so both macros must name that type for the
    // call to be found.
    QMetaObject::invokeMethod(view.get(), "editSelected", Q_RETURN_ARG(QVariant, accepted),
                              Q_ARG(QVariant, kIdText.toLower()));
    EXPECT_TRUE(accepted.toBool());
    QMetaObject::invokeMethod(view.get(), "editSelected", Q_RETURN_ARG(QVariant, accepted),
                              Q_ARG(QVariant, QStringLiteral("not an id")));
    // A real command with a malformed id is refused as well; the single editProject emission
    // counted below shows that nothing was posted for it.
    EXPECT_FALSE(accepted.toBool());
    QMetaObject::invokeMethod(view.get(), "previousTab");
    ASSERT_EQ(edit.size(), 1);
    // The id went in as lower-case text without braces and must come out equal to kId, so the case
    // of the text makes no difference.
    EXPECT_EQ(CommandBus::idObject(edit.at(0).at(0)), kId);
    ASSERT_EQ(tab.size(), 1);
    EXPECT_EQ(CommandBus::stepObject(tab.at(0).at(0)), -1);
}

} // namespace
