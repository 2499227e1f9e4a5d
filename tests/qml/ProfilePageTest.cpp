/*
 * Builds the profile page over a store whose sharing center holds a prepared profile, then checks
 * the texts, the photo circle, the name field and the QR code, partly by reading pixels of the
 * drawn window. SetUp builds the objects from the store upward and links them with raw pointers,
 * so TearDown has to take them apart in the opposite direction. Calling page() opens a new window
 * each time and drops the one before it. The tests check the caught messages themselves, at their
 * end.
 */
#include "ProfilePageModel.h"

#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingPause.h"
#include "Theme.h"

#include "support/FakeServiceDiscovery.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/SameColour.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/TestPictures.h"
#include "support/WaitFor.h"

#include <QProcess>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The page as the settings window shows it: over the store, whose sharing
// center holds the profile.
class ProfilePageTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        writeRegistry({});
        store = startedStore(registryPath());
        // The name and computer go into the settings before ProfileStore is built over the same
        // settings object. The first test expects to see them on the page.
        Defaults::shared().setValue(QStringLiteral("profile.name"), QStringLiteral("Ann Lee"));
        Defaults::shared().setValue(QStringLiteral("profile.mac"), QStringLiteral("ann-laptop"));
        Defaults::shared().setValue(RecordedIdentityKeyStorage::settingKey(), RecordedIdentityKeyStorage::fileValue());
        profile = std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("Imlet/Profile")),
                                                 std::make_shared<MemoryIdentityKeyStorage>());
        pause = std::make_unique<SharingPause>(Defaults::shared());
        SharingCenter::Setup setup;
        setup.registry = store.get();
        setup.port = 0;
        setup.discovery = std::make_unique<FakeServiceDiscovery>();
        // A raw pointer, like the registry above, and the profile is passed by reference. All
        // three must outlive the center. The setup is moved because it owns the discovery object.
        setup.pause = pause.get();
        center = std::make_unique<SharingCenter>(*profile, path(QStringLiteral("Imlet")), std::move(setup));
        store->setSharing(center.get());
    }

    void TearDown() override
    {
        // Window first, since the page uses the store. The store then lets go of the center before
        // it is destroyed, so it never holds a dangling pointer, and the center goes before the
        // store it was given as registry.
        host.reset();
        Theme::shared().setDark(false);
        store->setSharing(nullptr);
        center.reset();
        store.reset();
        Sandbox::TearDown();
    }

    QQuickItem *page()
    {
        // Replacing the host destroys the earlier window, so items and models from a previous call
        // must not be used after this.
        host = std::make_unique<ItemHost>(QSize(620, 860));
        QQuickItem *made = host->add(QStringLiteral("app/ProfilePage.qml"),
                                     {{"store", QVariant::fromValue(store.get())}, {"width", 620}, {"height", 860}});
        EXPECT_TRUE(made) << host->errors().join('\n').toStdString();
        if (made)
            host->grab();
        return made;
    }
    // Gives null when the property is missing or holds another type, which the caller has to
    // check.
    ProfilePageModel *modelOf(QQuickItem *page) const
    {
        return qobject_cast<ProfilePageModel *>(page->property("model").value<QObject *>());
    }
    // A missing part is recorded as a failure but still returned as null, so the calls that go
    // straight on with the result need the part to exist. The search covers the whole window and
    // so reaches popups too.
    QQuickItem *part(const char *name) const
    {
        QQuickItem *found = itemNamed(host->window().contentItem(), QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QString text(const char *name) const
    {
        QQuickItem *found = part(name);
        return found ? found->property("text").toString() : QString();
    }

    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<SharingPause> pause;
    std::unique_ptr<SharingCenter> center;
    MessageCatcher catcher;
    std::unique_ptr<ItemHost> host;
};

TEST_F(ProfilePageTest, ShowsTheCentersProfileAndItsPhotoProblem)
{
    QQuickItem *made = page();
    ASSERT_TRUE(made);
    ProfilePageModel *model = modelOf(made);
    ASSERT_TRUE(model);
    EXPECT_EQ(&model->profile(), profile.get()) << "the page edits the profile sharing uses";
    EXPECT_EQ(text("nameTitle"), QStringLiteral("Ann Lee"));
    EXPECT_EQ(text("photoInitials"), QStringLiteral("AL"));
    EXPECT_EQ(text("computerField"), QStringLiteral("ann-laptop"));
    EXPECT_EQ(text("fingerprint"), profile->fingerprint());
    EXPECT_FALSE(part("removePhotoButton")->isVisible());
    EXPECT_FALSE(part("photoProblem")->isVisible());

    // A dropped text file, then a good photo.
    model->useDropped({QUrl::fromLocalFile(writeFile(QStringLiteral("notes.txt"), "hello\n"))});
    host->grab();
    EXPECT_TRUE(part("photoProblem")->isVisible());
    EXPECT_EQ(text("photoProblem"), QStringLiteral("That file couldn't be read as a picture."));
    EXPECT_TRUE(sameColour(part("photoProblem")->property("color").value<QColor>(), Theme::shared().failure()));

    const QString photo = path(QStringLiteral("me.png"));
    // Wider than high on purpose of the check below: a 400 by 300 picture has to fill a round area
    // without leaving a gap in the middle.
    ASSERT_TRUE(writePng(photo, QSize(400, 300), QColor(30, 140, 200)));
    model->useDropped({QUrl::fromLocalFile(photo)});
    // The pixels are read from this picture, so it is taken after the photo was set. Scene
    // positions are used directly as pixel positions, which holds at a scale factor of 1.
    const QImage picture = host->grab();
    EXPECT_FALSE(part("photoProblem")->isVisible());
    EXPECT_TRUE(part("removePhotoButton")->isVisible());
    QQuickItem *circle = part("photoCircle");
    const QPoint middle = circle->mapToScene(QPointF(26, 26)).toPoint();
    EXPECT_TRUE(sameColour(picture.pixelColor(middle), QColor(30, 140, 200), 6)) << "the photo fills the circle";
    // Measured from the middle at (26, 26), the point (2, 2) is about 34 away, beyond a radius of
    // 26, and (-4, -4) is outside the item altogether. Both must show the same background; an
    // uncut photo would colour the first.
    EXPECT_TRUE(sameColour(picture.pixelColor(circle->mapToScene(QPointF(2, 2)).toPoint()),
                           picture.pixelColor(circle->mapToScene(QPointF(-4, -4)).toPoint()), 6))
        << "the photo's corners are cut off by the circle";
    host->saveScreenshot(QStringLiteral("profile-page-photo.png"));

    // Editing the name field edits the profile on every keystroke.
    part("nameField")->forceActiveFocus();
    // The key lands after the existing text, and the profile is read straight away, without Return
    // or a change of focus.
    QTest::keyClick(&host->window(), '!');
    EXPECT_EQ(profile->name(), QStringLiteral("Ann Lee!"));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(ProfilePageTest, TheQRPopupCarriesTheInviteText)
{
    QQuickItem *made = page();
    ASSERT_TRUE(made);
    clickCentre(host->window(), part("showQRButton"));
    QQuickItem *code = nullptr;
    // The code is looked up anew on each try, as it may not exist until the popup is open. The
    // width of 220 shows that it has been laid out and can be cut from the picture.
    ASSERT_TRUE(waitUntil([&] {
        code = itemNamed(host->window().contentItem(), QStringLiteral("qrPicture"));
        return code && code->isVisible() && code->width() == 220;
    }));
    const QImage window = host->grab();
    // Ten pixels more on each side make a cut of 240 by 240. QR readers need a light margin around
    // the code to find it.
    const QRect where = code->mapRectToScene(QRectF(0, 0, 220, 220)).toRect().adjusted(-10, -10, 10, 10);
    const QImage drawn = window.copy(where);
    host->saveScreenshot(QStringLiteral("profile-qr.png"));

    // Made separately from the one on the page, so the comparison holds only if the same profile
    // gives the same invite text twice.
    const QString invite = profile->makeInvite().link();
    const QString reader = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    // The skip leaves the test here, so decoding is checked only where the reader is installed.
    // The screenshot has been saved by then.
    if (reader.isEmpty())
        GTEST_SKIP() << "zbarimg is not installed; the model's test compares the code with the QR drawer's";
    const QString file = path(QStringLiteral("drawn.png"));
    ASSERT_TRUE(drawn.save(file));
    QProcess zbar;
    // With --raw the output is the bare content without the code type in front, and trimming
    // removes the line end, so it can be compared with the invite directly.
    zbar.start(reader, {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
    // Also false when the program could not be started, so that case fails here and not in the
    // text comparison.
    ASSERT_TRUE(zbar.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), invite)
        << "the code as the window draws it reads back as the invite";
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(ProfilePageTest, Screenshots)
{
    // The look is set before page() builds the window, so the page is created in it and needs no
    // switch while shown.
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        QQuickItem *made = page();
        ASSERT_TRUE(made);
        EXPECT_TRUE(text("sectionFooter").contains(QStringLiteral("Kept on this computer")));
        host->saveScreenshot(dark ? QStringLiteral("profile-page-dark.png") : QStringLiteral("profile-page-light.png"));
    }
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

} // namespace
