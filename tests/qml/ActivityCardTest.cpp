/*
 * Shows the activity card for one imlet over a real store and sharing center, and follows clicks
 * through to the files they change. A test first collects people and notes in memory; show() then
 * writes them to disk, starts the store and the center and loads the card. People and notes added
 * after that call don't reach the running card, while visits need the store and so come after it.
 * Changes made through the card are checked in the sharing file, in notes.json and on the
 * pictures, mostly by waiting, since the interface and the files follow with a delay.
 */
#include "CommandBus.h"
#include "ConnectionStore.h"
#include "Defaults.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingFile.h"
#include "SharingPause.h"
#include "Theme.h"
#include "ThemeController.h"
#include "UuidText.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/SharingDocumentFixture.h"
#include "support/StartedStore.h"
#include "support/TestPictures.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using State = Connection::State;

// The card over a real store and center: the test writes the sharing file,
// notes.json and the pictures first, as the host would have left them.
class ActivityCardTest : public SharingViewFixture
{
protected:
    void SetUp() override
    {
        SharingViewFixture::SetUp();
        // The profile is kept as a member because show() dereferences it when it makes the center.
        profile = myProfile(QStringLiteral("Me"), path(QStringLiteral("Profile")));
    }

    // The sharing file lies beside the registry, as the application keeps it.
    QString sharingFolder() const override { return folder(); }
    QString folder() const { return QFileInfo(registryPath()).absolutePath(); }
    // Holds notes.json and the pictures side by side; the relative image names in the notes start
    // from here.
    QString feedback() const { return folder() + QStringLiteral("/Feedback"); }

    // A null level adds somebody the profile knows but who is given no access.
    void person(const QString &id, const QString &name, const char *level)
    {
        addPerson(id, name);
        shareWith(id, level);
    }

    // A note `minutes` old; `imageFile` as notes.json names it, "" for none.
    QUuid note(const QString &from, const QString &text, int minutes, const QString &imageFile = {})
    {
        const QUuid id = QUuid::createUuid();
        QJsonObject entry{
            {"id", uuidText(id)},
            {"imletID", uuidText(notes.id)},
            {"from", from},
            {"mac", from + QStringLiteral("'s laptop")},
            {"note", text},
            {"receivedAt", QDateTime::currentDateTimeUtc().addSecs(-60 * minutes).toString(Qt::ISODate)},
        };
        if (!imageFile.isEmpty())
            entry.insert("imageFile", imageFile == "own" ? uuidText(id) + ".jpg" : imageFile);
        noteEntries.append(entry);
        return id;
    }

    // Must agree with the name that "own" produces in note(), or the card would look for a file
    // that isn't there.
    QString picturePath(const QUuid &noteID) const { return feedback() + "/" + uuidText(noteID) + ".jpg"; }

    // A JPEG of one colour, as receiving stores it.
    static bool writeJpeg(const QString &path, QSize size, const QColor &colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return image.save(path, "JPEG", 90);
    }

    // Starts the store and the center over what the test wrote, and shows
    // the card.
    QQuickItem *show(QVariantMap extra = {}, QSize size = QSize(900, 640))
    {
        QDir().mkpath(feedback());
        // The folder is open to its owner alone, the state in which the application would find its
        // private data.
        QFile(feedback()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!noteEntries.isEmpty()) {
            QFile file(feedback() + "/notes.json");
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(noteEntries).toJson());
        }
        EXPECT_TRUE(writeSharingFile(sharingFolder(), document));
        // From here on the order matters: the store reads what was just written, the center is
        // built over the store, and the store learns of the center before the card binds to
        // either.
        store = startedStore(registryPath());
        center = centerOver(*profile, sharingFolder(), store.get(), pause.get());
        store->setSharing(center.get());
        host = std::make_unique<ItemHost>(size);
        QVariantMap properties{{"store", QVariant::fromValue(store.get())},
                               {"imletID", uuidText(notes.id)},
                               {"imletName", notes.name},
                               {"sendTitle", "Send Notes to Claude Code"},
                               {"width", 420}};
        // Inserted last, so a test can replace one of the standard properties as well as add to
        // them.
        properties.insert(extra);
        QQuickItem *card = host->add(QStringLiteral("app/ActivityCard.qml"), properties, QPointF(240, 20));
        EXPECT_TRUE(card) << host->errors().join('\n').toStdString();
        fit(card);
        return card;
    }

    // The card as tall as its rows, as the page's layout makes it.
    void fit(QQuickItem *card)
    {
        if (!card)
            return;
        // The implicit height is right only after the rows have been laid out, which the grab
        // brings about. It has to be repeated when rows are added later.
        host->grab();
        card->setHeight(card->implicitHeight());
    }

    // The visitor key carries the prefix "peer:", while the card's rows are found by the bare
    // person ID.
    void visit(const QString &personID, int secondsAgo = 0)
    {
        store->recordVisit(notes.id, "peer:" + personID, personID, std::nullopt, false,
                           QDateTime::currentDateTimeUtc().addSecs(-secondsAgo));
    }

    // Searches from the window's root and not from the card, since popovers and menus are placed
    // outside the card.
    QQuickItem *find(const QString &name) { return itemNamed(host->window().contentItem(), name); }
    // An item that exists but is hidden, or whose parent is hidden, does not count as showing.
    bool showing(const QString &name)
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    void click(const QString &name)
    {
        // Waits for the item first, so clicks can follow each other while a popover is still
        // opening. On failure only this helper is left, not the test.
        ASSERT_TRUE(waitUntil([&] { return showing(name); })) << name.toStdString();
        clickCentre(host->window(), find(name));
    }
    // A missing item gives an empty text, the same as one that is really empty. Hidden items are
    // read too.
    QString text(const QString &name)
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QString();
    }

    // Reads the file afresh on each call, so it tells what was saved and not what the card shows.
    // A missing or unreadable file gives an empty list.
    QStringList storedNotes() const
    {
        QStringList out;
        for (const QJsonValue &entry : QJsonDocument::fromJson(readFile(feedback() + "/notes.json")).array())
            out.append(entry.toObject().value("note").toString());
        return out;
    }

    // The picture the note popover draws, as on screen.
    QImage drawnPicture()
    {
        QQuickItem *picture = find("notePicture");
        // An empty image means that there is nothing to judge yet, so callers can poll until the
        // popover has its size.
        if (!picture || !picture->isVisible() || picture->width() < 4)
            return {};
        // The whole window is grabbed and cut, with 10 pixels taken off each side: a picture drawn
        // 300 by 200 would give 280 by 180.
        const QImage window = host->grab();
        const QRectF at = picture->mapRectToScene(QRectF(0, 0, picture->width(), picture->height()));
        // The rounded corners are not the picture's colour.
        return window.copy(at.adjusted(10, 10, -10, -10).toRect());
    }

    void shoot(const QString &name)
    {
        fit(find("activityCard"));
        host->grab();
        host->saveScreenshot(name + QStringLiteral("-light.png"));
        // The app's palette turns dark with the theme, for the stock menus.
        const QPalette light = QGuiApplication::palette();
        Theme::shared().setDark(true);
        QGuiApplication::setPalette(ThemeController::palette(true));
        host->grab();
        host->saveScreenshot(name + QStringLiteral("-dark.png"));
        Theme::shared().setDark(false);
        QGuiApplication::setPalette(light);
    }

    void pressEscape() { QTest::keyClick(&host->window(), Qt::Key_Escape); }

    QJsonArray noteEntries;
};

// The card has something to show only with a viewer or a note; a person
// with access counts as a viewer before they ever open the notes.
TEST_F(ActivityCardTest, ShowsOnlyWithViewersOrNotes)
{
    // Nobody has access and no note was queued, so the card has nothing to list and stays hidden.
    QQuickItem *card = show();
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->property("shown").toBool());

    store->recordVisit(notes.id, "phone:P1", "iPhone", QStringLiteral("Safari on iPhone"), true,
                       QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(card->property("shown").toBool());
    EXPECT_EQ(text("viewerStatus"), "Viewing now");
    EXPECT_EQ(text("activityViewing"), "1 viewing now");
    // The divider parts viewers from notes and has no place where one of the two is missing.
    EXPECT_FALSE(showing("activityDivider"));

    // The card points to the store and the center works over it, so they go in the order card,
    // center, store.
    host.reset();
    closeCenter();
    store.reset();
    person("ann", "Ann", "open");
    card = show();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->property("shown").toBool());
    EXPECT_EQ(text("viewerStatus"), "Not opened yet");
    // Having access makes a person a row but not somebody who is viewing, so the count stays
    // empty.
    EXPECT_EQ(text("activityViewing"), "");
}

// The access menu, "Stop Sharing" after its question and "Share Again" all
// reach the sharing file; nothing changes while the popover only asks.
TEST_F(ActivityCardTest, PersonPopoverChangesAccessInTheSharingFile)
{
    person("ann", "Ann", "open");
    person("bo", "Bo", "open");
    QQuickItem *card = show();
    ASSERT_TRUE(card);
    // A visit 30 seconds old still counts as viewing now.
    visit("ann", 30);

    click("viewer-ann");
    ASSERT_TRUE(waitUntil([&] { return showing("personName"); }));
    EXPECT_EQ(text("personName"), "Ann");
    EXPECT_EQ(text("personSubtitle"), "Ann's laptop");
    EXPECT_EQ(text("personLastOpened"), "Viewing now");
    EXPECT_EQ(text("personAccessButton"), "Can open");
    shoot("activity-card-person-popover");

    click("personAccessButton");
    ASSERT_TRUE(waitUntil([&] { return showing("accessOpenAndStart"); }));
    shoot("activity-card-access-menu");
    click("accessOpenAndStart");
    // Both ends are awaited separately: the level saved in the file and the label on the button,
    // which has to follow it.
    EXPECT_TRUE(waitUntil([&] { return stored("ann") == "openAndStart"; }));
    EXPECT_TRUE(waitUntil([&] { return text("personAccessButton") == "Can open and start"; }));
    // The second person is there to show that a change for one leaves the others alone.
    EXPECT_EQ(stored("bo"), "open");

    click("stopSharingAsk");
    ASSERT_TRUE(waitUntil([&] { return showing("stopQuestion"); }));
    EXPECT_EQ(text("stopQuestion"), "Stop sharing Notes with Ann?");
    // The question takes the place of the actions, and the access on file stays as it was until
    // the answer.
    EXPECT_FALSE(showing("personActions"));
    EXPECT_EQ(stored("ann"), "openAndStart");
    shoot("activity-card-stop-question");
    click("stopCancel");
    EXPECT_TRUE(waitUntil([&] { return showing("personActions"); }));
    EXPECT_EQ(stored("ann"), "openAndStart");

    click("stopSharingAsk");
    click("stopConfirm");
    // An empty level means that the person has no access left in the file.
    EXPECT_TRUE(waitUntil([&] { return stored("ann").isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return !showing("personName"); }));
    EXPECT_EQ(stored("bo"), "open");

    // She visited, so she stays on the card, without access.
    ASSERT_TRUE(waitUntil([&] { return showing("viewer-ann"); }));
    click("viewer-ann");
    ASSERT_TRUE(waitUntil([&] { return showing("personAccessNone"); }));
    EXPECT_FALSE(showing("personAccessButton"));
    EXPECT_FALSE(showing("stopSharingAsk"));
    click("shareAgain");
    // Sharing again starts at "open", although the level before the stop was "openAndStart". A
    // withdrawn right to start things does not come back by itself.
    EXPECT_TRUE(waitUntil([&] { return stored("ann") == "open"; }));
    EXPECT_TRUE(waitUntil([&] { return showing("personAccessButton"); }));
}

// "Show in My Network" closes the popover and asks the app to show that
// person; a phone's popover has neither access nor actions.
TEST_F(ActivityCardTest, ShowInNetworkAndPhonePopover)
{
    person("ann", "Ann", "open");
    QQuickItem *card = show();
    ASSERT_TRUE(card);
    store->recordVisit(notes.id, "phone:P1", "iPhone", QStringLiteral("Safari on iPhone"), true,
                       QDateTime::currentDateTimeUtc().addSecs(-400));

    // The bus is shared by the process, so the spy is set up just before the click and counts only
    // from there.
    QSignalSpy shown(&CommandBus::shared(), &CommandBus::showConnection);
    click("viewer-ann");
    click("showInNetwork");
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }));
    EXPECT_EQ(shown.at(0).at(0).toString(), "ann");
    EXPECT_TRUE(waitUntil([&] { return !showing("personName"); }));

    // A phone has no person ID, so its row is named after the full visitor key.
    click("viewer-phone:P1");
    ASSERT_TRUE(waitUntil([&] { return showing("personName"); }));
    EXPECT_EQ(text("personSubtitle"), "Safari on iPhone");
    EXPECT_FALSE(showing("personAccess"));
    EXPECT_FALSE(showing("personActions"));
    EXPECT_FALSE(showing("personConfirm"));
    // The visit is 400 seconds old; the exact wording depends on the clock, so only the text for
    // no visit is ruled out.
    EXPECT_NE(text("personLastOpened"), "Not yet");
    shoot("activity-card-phone-popover");
}

// The note popover reads the picture from its file each time it opens; a
// note whose notes.json names another file shows none and never has that
// file removed.
TEST_F(ActivityCardTest, NotePopoverRereadsThePictureFile)
{
    person("ann", "Ann", "open");
    const QUuid red = note("Ann", "The header is cut off on my screen", 5, "own");
    const QUuid aimed = note("Ann", "Second thoughts", 3, "../../x");
    // Two steps up from the Feedback folder leave the folder that holds the registry. The path is
    // cleaned so that the test writes and checks the very file the note points at.
    const QString outside = QDir::cleanPath(feedback() + "/../../x");
    ASSERT_TRUE(writeJpeg(picturePath(red), QSize(300, 200), Qt::red));
    // The picture really exists and is green, so the card cannot pass merely because loading
    // failed.
    ASSERT_TRUE(writeJpeg(outside, QSize(300, 200), Qt::green));
    QQuickItem *card = show();
    ASSERT_TRUE(card);
    visit("ann", 30);

    EXPECT_TRUE(showing("note-" + uuidText(red)) && itemNamed(find("note-" + uuidText(red)), "notePhoto")->isVisible());
    // The name is refused in the row already, before a popover is opened.
    EXPECT_FALSE(itemNamed(find("note-" + uuidText(aimed)), "notePhoto")->isVisible());

    click("note-" + uuidText(red));
    ASSERT_TRUE(waitUntil([&] { return showing("notePicture"); }));
    EXPECT_EQ(text("noteTitle"), "Ann · Ann's laptop");
    EXPECT_EQ(text("noteFullText"), "The header is cut off on my screen");
    EXPECT_TRUE(mostlyColour(drawnPicture(), Qt::red));
    shoot("activity-card-note-popover");
    pressEscape();
    ASSERT_TRUE(waitUntil([&] { return !showing("noteTitle"); }));

    // Replaced on disk while the popover is closed.
    ASSERT_TRUE(writeJpeg(picturePath(red), QSize(300, 200), Qt::blue));
    // Path and size are the same as before, so an image cached under its path would still come up
    // red.
    click("note-" + uuidText(red));
    ASSERT_TRUE(waitUntil([&] { return showing("noteTitle"); }));
    EXPECT_TRUE(waitUntil([&] { return mostlyColour(drawnPicture(), Qt::blue); }));
    pressEscape();
    ASSERT_TRUE(waitUntil([&] { return !showing("noteTitle"); }));

    click("note-" + uuidText(aimed));
    ASSERT_TRUE(waitUntil([&] { return showing("noteTitle"); }));
    EXPECT_EQ(text("noteFullText"), "Second thoughts");
    EXPECT_FALSE(showing("notePicture"));
    click("noteRemove");
    // The note itself goes although its image name was refused, and the other note stays.
    EXPECT_TRUE(waitUntil([&] { return storedNotes() == QStringList{"The header is cut off on my screen"}; }));
    // Checked after the file has been rewritten, so the removal has had its chance to touch the
    // picture.
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(showing("noteTitle"));
}

// "Remove" in the popover and "Remove Note" in the row's menu take the note
// out of notes.json with its picture.
TEST_F(ActivityCardTest, RemovingANoteTakesItOutOfTheNotesFile)
{
    const QUuid first = note("Ann", "first", 9, "own");
    // Neither sender was added as a person; a note alone is enough for a row.
    const QUuid second = note("Cy", "second", 4);
    ASSERT_TRUE(writeJpeg(picturePath(first), QSize(60, 40), Qt::red));
    QQuickItem *card = show();
    ASSERT_TRUE(card);

    click("note-" + uuidText(first));
    click("noteRemove");
    EXPECT_TRUE(waitUntil([&] { return storedNotes() == QStringList{"second"}; }));
    EXPECT_FALSE(QFileInfo::exists(picturePath(first)));
    // The row goes after the file does, so it is waited for before the remaining row is looked up.
    EXPECT_TRUE(waitUntil([&] { return !find("note-" + uuidText(first)); }));

    QQuickItem *row = find("note-" + uuidText(second));
    ASSERT_TRUE(row);
    // The remaining row may have moved up. Drawing once more makes the position used for the click
    // current.
    host->grab();
    QTest::mouseClick(&host->window(), Qt::RightButton, {},
                      row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    click("removeNote");
    EXPECT_TRUE(waitUntil([&] { return storedNotes().isEmpty(); }));
    // With the last note gone and no viewers either, the card hides itself.
    EXPECT_TRUE(waitUntil([&] { return !card->property("shown").toBool(); }));
}

// Names and notes come from other computers: markup in them is shown as
// typed, never drawn.
TEST_F(ActivityCardTest, PeerTextShowsLiterally)
{
    // The same marked-up name is used for the person and as the sender of the note, so it reaches
    // every label that shows a name.
    const QString bold = QStringLiteral("Bo <b>Bold</b>");
    person("bo", bold, "open");
    const QUuid id = note(bold, "<img src=\"http://example.invalid/x.png\"> <i>hi</i>", 2);
    QQuickItem *card = show();
    ASSERT_TRUE(card);
    visit("bo", 5);

    QQuickItem *row = find("viewer-bo");
    ASSERT_TRUE(row);
    QQuickItem *noteRow = find("note-" + uuidText(id));
    ASSERT_TRUE(noteRow);
    click("viewer-bo");
    ASSERT_TRUE(waitUntil([&] { return showing("personName"); }));
    // Gathered while the popover is open, so that its labels exist along with those in the rows.
    const QList<QQuickItem *> peerTexts{itemNamed(row, "viewerName"), itemNamed(row, "viewerDetail"),
                                        itemNamed(noteRow, "noteFrom"), itemNamed(noteRow, "noteText"),
                                        find("personName"), find("personSubtitle")};
    for (QQuickItem *item : peerTexts) {
        // A label that was renamed would come back as null and must fail here instead of dropping
        // out of the check.
        ASSERT_TRUE(item);
        SCOPED_TRACE(item->objectName().toStdString());
        EXPECT_EQ(item->property("textFormat").toInt(), 0); // Text.PlainText
    }
    EXPECT_EQ(text("personName"), bold);
    // The question is read without being opened. It mixes fixed words with the foreign name, so it
    // needs the plain format as much as the name itself.
    EXPECT_EQ(text("stopQuestion"), "Stop sharing Notes with " + bold + "?");
    EXPECT_EQ(find("stopQuestion")->property("textFormat").toInt(), 0);
    pressEscape();
    ASSERT_TRUE(waitUntil([&] { return !showing("personName"); }));

    click("note-" + uuidText(id));
    ASSERT_TRUE(waitUntil([&] { return showing("noteTitle"); }));
    EXPECT_EQ(find("noteTitle")->property("textFormat").toInt(), 0);
    EXPECT_EQ(find("noteFullText")->property("textFormat").toInt(), 0);
    EXPECT_EQ(text("noteFullText"), "<img src=\"http://example.invalid/x.png\"> <i>hi</i>");
}

// Six viewers: five rows and "Show All 6", which goes to the page; the
// divider parts them from the notes, and a note already handed over is
// marked.
TEST_F(ActivityCardTest, SixViewersAndTheNotes)
{
    person("ann", "Ann", "open");
    person("bo", "Bo", "openAndStart");
    // Has no access and makes the list only through the visit recorded below.
    person("cy", "Cy", nullptr);
    const QUuid pictured = note("Ann", "The chart's labels overlap when the window is narrow.", 12, "own");
    ASSERT_TRUE(writeJpeg(picturePath(pictured), QSize(90, 60), Qt::red));
    // 60 times 26 minutes, so this note is 26 hours old.
    const QUuid handed = note("Bo", "Love the new colours!", 60 * 26);
    // Marks the second queued note as sent. It has to happen before show(), which writes the
    // entries to the file.
    noteEntries[1] = [&] {
        QJsonObject sent = noteEntries[1].toObject();
        sent.insert("sentToAI", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        return sent;
    }();
    QQuickItem *card = show({}, QSize(900, 700));
    ASSERT_TRUE(card);
    visit("ann", 20);
    // Three hours ago, long past counting as viewing now.
    visit("bo", 3 * 3600);
    visit("cy", 40);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The three phones join the three people, which makes six viewers, one more than the card
    // lists.
    store->recordVisit(notes.id, "phone:P1", "iPhone", QStringLiteral("Safari on iPhone"), true, now.addSecs(-10));
    store->recordVisit(notes.id, "phone:P2", "iPad", std::nullopt, true, now.addSecs(-2 * 86400));
    store->recordVisit(notes.id, "phone:P3", "Android phone", std::nullopt, true, now.addSecs(-5 * 86400));
    // The visits came after show() had set the height, so the card is measured again for its new
    // rows.
    fit(card);

    EXPECT_EQ(text("activityShowAll"), "Show All 6");
    EXPECT_EQ(itemsNamed(card, "viewerName").size(), 5);
    // The three latest visits are 10, 20 and 40 seconds old, and two viewers are expected to count
    // as present.
    EXPECT_EQ(text("activityViewing"), "2 viewing now");
    EXPECT_TRUE(showing("activityDivider"));
    EXPECT_TRUE(itemNamed(find("note-" + uuidText(handed)), "noteSent")->isVisible());
    EXPECT_FALSE(itemNamed(find("note-" + uuidText(pictured)), "noteSent")->isVisible());
    EXPECT_TRUE(showing("activitySendButton"));
    shoot("activity-card-six-viewers");

    // Declared in QML, so it is named as text. The click emits it directly, and no waiting is
    // needed for the count.
    QSignalSpy all(card, SIGNAL(showAllRequested()));
    click("activityShowAll");
    EXPECT_EQ(all.size(), 1);
}

// The send control asks first: it opens the hand-over confirmation for this
// imlet, with the choice of resuming the last session.
TEST_F(ActivityCardTest, SendOpensTheHandOverConfirmation)
{
    note("Ann", "unsent", 2);
    // Offers the entry for resuming in the send menu, which the test clicks below.
    QQuickItem *card = show({{"canResume", true}});
    ASSERT_TRUE(card);
    shoot("activity-card");

    click("activitySendMenuButton");
    click("activityResume");
    // The dialog is not part of the card from the start: its host holds it in "item", which may be
    // null until it has been loaded.
    QQuickItem *hostItem = itemNamed(card, "handOverHost");
    ASSERT_TRUE(hostItem);
    QObject *dialog = nullptr;
    // The dialog is fetched anew in each round and stays set for the checks after the wait.
    ASSERT_TRUE(waitUntil([&] {
        dialog = hostItem->property("item").value<QObject *>();
        return dialog && dialog->property("opened").toBool();
    }));
    EXPECT_EQ(dialog->objectName(), "feedbackHandOverDialog");
    EXPECT_EQ(dialog->property("imletID").toString(), uuidText(notes.id));
    // The choice made in the menu has to arrive in the dialog, together with the right imlet.
    EXPECT_TRUE(dialog->property("resume").toBool());
    // Opening the confirmation alone must leave the note in the file.
    EXPECT_EQ(storedNotes(), QStringList{"unsent"});
}

} // namespace
