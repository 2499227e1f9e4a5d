/*
 * Runs ActivityCardModel against a RegistryStore started inside a sandbox and compares the rows,
 * texts and flags it exposes with expected values. Input goes in as notes or sharing files on disk
 * and as recorded visits; the model is built last and reads the store through a plain pointer.
 * Time is a fixed start plus a hand-advanced clock, so ages and rebuilds are exact. Changes made
 * through the model are checked in the store or the sharing center behind it as well as in the
 * model.
 */
#include "ActivityCardModel.h"

#include "ConnectionStore.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingFile.h"
#include "UuidText.h"

#include "support/ManualClock.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Note ages and visits count back from this instant, and the model's clock counts forward from it,
// so no expectation depends on the real time.
const QDateTime kStart(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);

class ActivityCardModelTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        imlet = QUuid::createUuid();
    }

    // Notes as the notes file holds them, `ages` seconds old at the start;
    // the ones marked in `sent` were handed to an AI tool.
    void writeNotes(const QList<int> &ages, const QSet<int> &sent)
    {
        QJsonArray notes;
        // The index ties a case together: it picks the age, decides membership in `sent` and names
        // the sender, so "Sender 1" is the note aged `ages[1]`.
        for (int i = 0; i < ages.size(); ++i) {
            QJsonObject note{
                {"id", uuidText(QUuid::createUuid())},
                {"imletID", uuidText(imlet)},
                {"from", QStringLiteral("Sender %1").arg(i)},
                {"note", QStringLiteral("note %1").arg(i)},
                {"receivedAt", kStart.addSecs(-ages[i]).toString(Qt::ISODate)},
            };
            // An unsent note lacks the key altogether instead of holding an empty value.
            if (sent.contains(i))
                note.insert("sentToAI", kStart.toString(Qt::ISODate));
            notes.append(note);
        }
        // With no ages this still writes the file, as an empty array.
        writeFile(".local/share/Imlet/Feedback/notes.json", QJsonDocument(notes).toJson());
    }

    // Visits lie one second apart going back from the start, so "Phone 0" is the most recent.
    void phones(int count)
    {
        for (int i = 0; i < count; ++i)
            store->recordVisit(imlet, QStringLiteral("phone:P%1").arg(i), QStringLiteral("Phone %1").arg(i),
                               std::nullopt, true, kStart.addSecs(-i));
    }

    void makeModel()
    {
        model = std::make_unique<ActivityCardModel>();
        // Advancing `clock` moves both the time the model reads and the timers it runs on. The
        // lambda captures the fixture, so the model must not outlive it.
        model->setClock([this] { return kStart.addMSecs(clock.now().count()); }, clock.timers());
        model->setStore(store.get());
        model->setImletID(uuidText(imlet));
    }

    // A missing key yields an empty string, so the result has one entry per row whatever the rows
    // contain.
    QStringList column(const QVariantList &rows, const char *key)
    {
        QStringList out;
        for (const QVariant &row : rows)
            out.append(row.toMap().value(key).toString());
        return out;
    }

    QUuid imlet;
    // Members are destroyed in reverse order: the model goes first, then the store it points to,
    // then the clock it reads.
    ManualClock clock;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ActivityCardModel> model;
};

TEST_F(ActivityCardModelTest, ListsWhatTheCardShows)
{
    struct Case {
        const char *name;
        int phones;
        QList<int> noteAges;
        QSet<int> sent;
        QString sendTitle;
        int viewerRows;
        QString showAll;
        // True only when the card has both viewers and notes to separate.
        bool divider;
        QStringList noteSenders; // newest first
        // Needs an unsent note and a non-empty send title. In the seven-note case the list stops
        // at the six newest, aged 10 to 60 and all sent; the one aged 70 is cut off but unsent, so
        // the control still shows.
        bool sendShown;
    } cases[] = {
        {"nothing: no card", 0, {}, {}, "Ask Claude", 0, "", false, {}, false},
        {"five viewers: no Show All", 5, {}, {}, "Ask Claude", 5, "", false, {}, false},
        {"six viewers: five rows and the full count", 6, {}, {}, "Ask Claude", 5, "Show All 6", false, {}, false},
        {"notes without viewers: no divider", 0, {30, 10}, {}, "Ask Claude", 0, "", false,
         {"Sender 1", "Sender 0"}, true},
        {"seven notes: six newest, the unlisted unsent one still counts", 1, {70, 10, 20, 30, 40, 50, 60},
         {1, 2, 3, 4, 5, 6}, "Ask Claude", 1, "", true,
         {"Sender 1", "Sender 2", "Sender 3", "Sender 4", "Sender 5", "Sender 6"}, true},
        {"every note sent: no send control", 0, {10}, {0}, "Ask Claude", 0, "", false, {"Sender 0"}, false},
        {"no send title: no send control", 0, {10}, {}, "", 0, "", false, {"Sender 0"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one sandbox, so a new id keeps an earlier case's visits from counting in
        // this one.
        imlet = QUuid::createUuid();
        writeNotes(c.noteAges, c.sent);
        store = startedStore(registryPath());
        phones(c.phones);
        makeModel();
        model->setSendTitle(c.sendTitle);

        EXPECT_EQ(model->shown(), c.phones > 0 || !c.noteAges.isEmpty());
        EXPECT_EQ(model->viewerRows().size(), c.viewerRows);
        EXPECT_EQ(model->showAllText(), c.showAll);
        EXPECT_EQ(model->dividerShown(), c.divider);
        EXPECT_EQ(column(model->noteRows(), "from"), c.noteSenders);
        EXPECT_EQ(model->sendShown(), c.sendShown);
        // The model holds a raw pointer to the store, so it has to go first.
        model.reset();
        store.reset();
    }
}

// "Viewing now" fades at the 30-second rebuild after the visit turns 120 s
// old, with nothing else happening in between.
TEST_F(ActivityCardModelTest, ViewingFadesAtTheNextRebuild)
{
    store = startedStore(registryPath());
    store->recordVisit(imlet, "phone:P1", "iPhone", std::nullopt, true, kStart);
    store->recordVisit(imlet, "phone:P2", "iPad", std::nullopt, true, kStart.addSecs(-60));
    makeModel();
    EXPECT_EQ(model->viewingText(), "2 viewing now");

    clock.advance(std::chrono::seconds(59)); // P2 turns 120 s old between rebuilds
    EXPECT_EQ(model->viewingText(), "2 viewing now");
    // At 60 s P2's visit is exactly 120 s old and stops counting as viewing, while P1's is 60 s
    // old and stays.
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(model->viewingText(), "1 viewing now");
    EXPECT_EQ(column(model->viewerRows(), "status"), QStringList({"Viewing now", "Opened 2 minutes ago"}));
    // P1 now reaches the same 120 s limit. With nobody left the text is empty, not a count of
    // zero.
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(model->viewingText(), "");
}

// The access menu and "Stop Sharing" reach the sharing file; a person the
// center does not know is left alone.
TEST_F(ActivityCardModelTest, AccessChangesReachTheSharingFile)
{
    store = startedStore(registryPath());
    Connection ann;
    ann.id = QString(32, QChar('a'));
    ann.name = "Ann";
    ann.mac = "Ann's laptop";
    ann.signingKey = "AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=";
    ann.state = Connection::State::connected;
    ann.addedAt = kStart;
    SharingFile sharing;
    sharing.connections = {ann};
    // The file's place depends on the started store's registry folder, and it has to exist before
    // the center is built on that folder.
    writeFile(QDir(home()).relativeFilePath(store->registryFolder() + "/sharing.json"), *sharing.encode());
    ProfileStore profile(Defaults::shared(), path("Profile"), std::make_shared<MemoryIdentityKeyStorage>());
    SharingCenter center(profile, store->registryFolder());
    store->setSharing(&center);
    makeModel();

    // The steps run in order on one center, so each result builds on the one before. An empty
    // access string withdraws the permission.
    struct Step {
        const char *name;
        QString person;
        QString access;
        std::optional<SharePermission> after;
    } steps[] = {
        {"grant open", ann.id, "open", SharePermission::open},
        {"raise to open and start", ann.id, "openAndStart", SharePermission::openAndStart},
        {"a stranger changes nothing", QString(32, QChar('b')), "open", SharePermission::openAndStart},
        {"stop sharing", ann.id, "", std::nullopt},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        model->setAccess(step.person, step.access);
        // Ann's permission is read whoever the step names, which is how the stranger's step shows
        // that hers stays at openAndStart.
        EXPECT_EQ(center.connections()->permission(imlet, ann.id), step.after);
    }
    // Ann has no recorded visit, so once her access is gone nothing keeps her in the list.
    ASSERT_EQ(model->viewerList().size(), 0);
    // The center is local to this test while the fixture's store lives on, so the store must let
    // go of it first.
    store->setSharing(nullptr);
}

TEST(ActivityCardStatus, NamesTheViewersState)
{
    const QDateTime now = kStart;
    // A phone is built without a peerID, a person with one.
    auto viewer = [](bool phone, std::optional<SharePermission> permission, std::optional<QDateTime> opened) {
        Viewer v;
        v.id = phone ? "phone:P" : "p";
        if (!phone)
            v.peerID = "p";
        v.name = "Ann";
        v.permission = permission;
        v.lastOpened = opened;
        return v;
    };
    // Lost access outranks the opening time: the first and last viewers both opened a day ago and
    // differ only in permission.
    struct Case {
        const char *name;
        Viewer viewer;
        QString status;
    } cases[] = {
        {"person who lost access", viewer(false, std::nullopt, now.addDays(-1)), "No longer has access"},
        {"phone never lost access", viewer(true, std::nullopt, now.addSecs(-300)), "Opened 5 minutes ago"},
        {"person with access, never opened", viewer(false, SharePermission::open, std::nullopt), "Not opened yet"},
        {"opened yesterday", viewer(false, SharePermission::open, now.addDays(-1)), "Opened yesterday"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ActivityCardModel::statusText(c.viewer, now), c.status);
    }
}

}

namespace {

// One popover at a time: opening a note's closes the viewer's and its
// question, a question needs a viewer, and the open popover's row follows
// the lists until its viewer or note is gone.
TEST_F(ActivityCardModelTest, OnePopoverAtATime)
{
    writeNotes({60}, {});
    store = startedStore(registryPath());
    phones(1);
    makeModel();
    // writeNotes gives each note a random id, so it is read back from the row. Without a row the
    // lookups yield an empty string, which the assertion below catches.
    const QString noteID = model->noteRows().value(0).toMap().value("id").toString();
    ASSERT_FALSE(noteID.isEmpty());

    model->setConfirmingStop(true);
    EXPECT_FALSE(model->confirmingStop()) << "no viewer to ask about";

    model->setPerson("phone:P0");
    EXPECT_EQ(model->personRow().value("name").toString(), "Phone 0");
    model->setConfirmingStop(true);
    EXPECT_TRUE(model->confirmingStop());

    // Opening the note alone must clear both the person and the pending question.
    model->setShownNote(noteID);
    EXPECT_EQ(model->person(), "");
    EXPECT_FALSE(model->confirmingStop());
    EXPECT_TRUE(model->personRow().isEmpty());
    EXPECT_EQ(model->noteRow().value("from").toString(), "Sender 0");

    // The same exclusion the other way round: choosing a viewer closes the note.
    model->setPerson("phone:P0");
    EXPECT_EQ(model->shownNote(), "");
    model->setShownNote(noteID);
    // The note is removed while its popover is open, so its row must empty and the store must drop
    // it too.
    model->removeNote(noteID);
    EXPECT_TRUE(model->noteRow().isEmpty());
    EXPECT_TRUE(store->feedbackNotes().value(imlet).isEmpty());
}

} // namespace
