/*
 * Checks how a note's picture gets from the store's Feedback folder to the screen. source() turns
 * a store and a note into an image URL, and requestImage() resolves the ID part of that URL into a
 * scaled picture with rounded corners. The URL is plain text that can outlive its store, so the
 * test also asks from another thread and after the store is gone, and expects a null image both
 * times.
 */
#include "FeedbackPictures.h"

#include "RegistryStore.h"
#include "UuidText.h"

#include "support/Sandbox.h"
#include "support/StartedStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The provider behind the note popover's picture, over a store whose notes
// file and picture the test writes as receiving leaves them.
class FeedbackPicturesTest : public Sandbox
{
protected:
    // The JPEG and the notes file are in place before the store starts. The picture is named after
    // the note's ID, and imageFile repeats that name, which is how the note leads to its file.
    void SetUp() override
    {
        Sandbox::SetUp();
        noteID = QUuid::createUuid();
        const QString folder = QFileInfo(registryPath()).absolutePath() + "/Feedback";
        QDir().mkpath(folder);
        QImage picture(QSize(120, 80), QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(folder + "/" + uuidText(noteID) + ".jpg", "JPEG"));
        const QJsonArray notes{QJsonObject{
            {"id", uuidText(noteID)},
            {"imletID", uuidText(QUuid::createUuid())},
            {"from", "Ann"},
            {"note", "hi"},
            {"receivedAt", "2026-05-04T10:00:00Z"},
            {"imageFile", uuidText(noteID) + ".jpg"},
        }};
        writeFile(QDir(home()).relativeFilePath(folder + "/notes.json"), QJsonDocument(notes).toJson());
        store = startedStore(registryPath());
    }

    static QString idOf(const QString &source)
    {
        return source.mid(QStringLiteral("image://%1/").arg(QLatin1String(FeedbackPictures::kProviderId)).size());
    }

    QUuid noteID;
    std::unique_ptr<RegistryStore> store;
    FeedbackPictures provider;
};

// A source names its store by a token that dies with the store, and the
// picture comes only on the store's own thread.
TEST_F(FeedbackPicturesTest, AnswersOnlyForALiveStoreOnItsThread)
{
    const QString source = FeedbackPictures::source(store.get(), noteID, 8);
    ASSERT_FALSE(source.isEmpty());
    QSize size;
    // 120 by 80 fitted into 60 by 60 is halved by the width, the tighter side, giving 60 by 40.
    // For 420 by 280 both sides grow 3.5 times.
    const QImage drawn = provider.requestImage(idOf(source), &size, QSize(60, 60));
    EXPECT_EQ(drawn.size(), QSize(60, 40)) << "fitted, its shape kept";
    EXPECT_EQ(size, QSize(60, 40));
    EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0) << "a rounded corner";
    EXPECT_EQ(provider.requestImage(idOf(source), &size, QSize(420, 280)).size(), QSize(420, 280))
        << "a small picture grows to the popover's frame";

    QImage elsewhere;
    std::unique_ptr<QThread> other(QThread::create([&] { elsewhere = provider.requestImage(idOf(source), nullptr, {}); }));
    other->start();
    // wait() returns once the thread has finished, so elsewhere can be read here without a race.
    other->wait();
    EXPECT_TRUE(elsewhere.isNull());

    EXPECT_TRUE(FeedbackPictures::source(store.get(), QUuid::createUuid()).isEmpty()) << "no such note";
    store.reset();
    EXPECT_TRUE(provider.requestImage(idOf(source), &size, {}).isNull());
}

}
