/*
 * Checks how a thumbnail state gets its picture from the shared cache, how large it shows it, and
 * when it falls back to the placeholder. A state is given a size and a path, the cache asks its
 * loader on another thread, and the answer comes back later, so the tests wait before they look.
 * Most run against FakeLoader, which can hold, fail and count requests; two put the cache's own
 * loader back to read real files. The cache is shared by the whole process, so the fixture empties
 * it around each test.
 */
#include "QuickLookThumbnailCache.h"
#include "QuickLookThumbnailLoader.h"
#include "QuickLookThumbnailState.h"

#include "support/Sandbox.h"
#include "support/TestPictures.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QStringList>
#include <QWaitCondition>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A loader that writes down what it is asked, gives a picture of a size of
// its own for every path but those named to fail, and holds back the paths
// it is told to until they are let go.
class FakeLoader : public QuickLookThumbnailLoader
{
public:
    // Must not run on the test's own thread, since a held path blocks here until release() is
    // called from there. The wait gives up m_lock while it sleeps, so the test can still read
    // asked() and other paths can still load.
    QImage load(const QString &path, const QSize &pixels) const override
    {
        QMutexLocker locker(&m_lock);
        // Noted before the wait, so a test can see that a held request has arrived while it is
        // still blocked.
        m_asked << path;
        m_pixels = pixels;
        // A loop, because release() wakes every waiter whichever path was let go, and a wait may
        // also end without cause. Each one has to look again whether its own path is still held.
        while (m_held.contains(path))
            m_released.wait(&m_lock);
        // Counts failures too, and counts before the picture is made. A test that sees the number
        // rise must still wait for the picture to reach the cache.
        ++m_answered;
        if (m_failing.contains(path))
            return {};
        QImage image(m_size, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        // All pictures look alike, so the path is written into the image for a test to tell whose
        // picture a state shows.
        image.setText(QStringLiteral("path"), path);
        return image;
    }

    QStringList asked() const
    {
        QMutexLocker locker(&m_lock);
        return m_asked;
    }
    int answered() const
    {
        QMutexLocker locker(&m_lock);
        return m_answered;
    }
    QSize pixels() const
    {
        QMutexLocker locker(&m_lock);
        return m_pixels;
    }
    void hold(const QString &path)
    {
        QMutexLocker locker(&m_lock);
        m_held << path;
    }
    void release(const QString &path)
    {
        QMutexLocker locker(&m_lock);
        m_held.removeAll(path);
        m_released.wakeAll();
    }
    // Changes the list without taking the lock, so it has to be called before a state that could
    // start a load is made.
    void fail(const QString &path) { m_failing << path; }
    void setSize(QSize size) { m_size = size; }

private:
    // Mutable like the records below, because load() is const in the interface and still has to
    // lock, wait and write down what it was asked.
    mutable QMutex m_lock;
    mutable QWaitCondition m_released;
    mutable QStringList m_asked;
    mutable QSize m_pixels;
    mutable int m_answered = 0;
    QStringList m_held;
    QStringList m_failing;
    // Four to three, whatever size was asked for. The widths and heights expected in the tests
    // follow from this shape.
    QSize m_size{400, 300};
};

class QuickLookThumbnailStateTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // A picture left from an earlier test would be served without asking the loader, and the
        // counts of requests would be wrong.
        QuickLookThumbnailCache::shared().clear();
        loader = std::make_shared<FakeLoader>();
        QuickLookThumbnailCache::shared().setLoader(loader);
    }
    void TearDown() override
    {
        QuickLookThumbnailCache::shared().setLoader(nullptr);
        QuickLookThumbnailCache::shared().clear();
        Sandbox::TearDown();
    }
    // The size goes in before the path, so that the request the path sets off already carries the
    // right size.
    static std::unique_ptr<QuickLookThumbnailState> thumbnail(const QString &file, QSizeF maxSize = {220, 150})
    {
        auto state = std::make_unique<QuickLookThumbnailState>();
        state->setMaxSize(maxSize);
        state->setPath(file);
        return state;
    }
    // Tells only that loading has ended, with a picture or without one, so callers check
    // hasImage() for themselves.
    static bool settled(const QuickLookThumbnailState &state)
    {
        return waitUntil([&] { return !state.loading(); });
    }

    std::shared_ptr<FakeLoader> loader;
};

TEST_F(QuickLookThumbnailStateTest, APictureIsFittedIntoTheMostSize)
{
    // Passing null puts the cache's own loader back, as this test needs a real file to be read.
    QuickLookThumbnailCache::shared().setLoader(nullptr);
    const QString file = path("photo.png");
    ASSERT_TRUE(writePng(file, QSize(400, 300), Qt::blue));

    const auto state = thumbnail(file);
    ASSERT_TRUE(settled(*state));
    ASSERT_TRUE(state->hasImage());
    // The smaller scale wins: 220 / 400 is 0.55 and 150 / 300 is 0.5, so 400 by 300 becomes 200 by
    // 150.
    EXPECT_DOUBLE_EQ(state->pictureWidth(), 200);
    EXPECT_DOUBLE_EQ(state->pictureHeight(), 150);
    EXPECT_FALSE(state->imageSource().isEmpty());
}

TEST_F(QuickLookThumbnailStateTest, WithoutAFileThePlaceholderShowsAndTheLoaderIsNotAsked)
{
    // The target is never created, so the link itself is there but leads nowhere. It has to count
    // as no file.
    ASSERT_TRUE(QFile::link(path("gone.pdf"), path("dangling.pdf")));
    for (const QString &file : {path("gone.pdf"), path("dangling.pdf")}) {
        const auto state = thumbnail(file);
        // Told at once, with nothing left to wait for.
        EXPECT_FALSE(state->loading());
        EXPECT_FALSE(state->hasImage());
        // The placeholder is an upright page three wide to four high: at the full height of 150 it
        // is 112.5 wide.
        EXPECT_DOUBLE_EQ(state->placeholderWidth(), 112.5);
        EXPECT_DOUBLE_EQ(state->placeholderHeight(), 150);
        EXPECT_EQ(state->extensionText(), QStringLiteral("PDF"));
        EXPECT_TRUE(state->imageSource().isEmpty());
    }
    EXPECT_TRUE(loader->asked().isEmpty());
}

TEST_F(QuickLookThumbnailStateTest, ItAsksForTwiceTheSize)
{
    const QString file = writeFile("report.pdf", "%PDF-");
    const auto state = thumbnail(file, {340, 220});
    ASSERT_TRUE(settled(*state));
    EXPECT_EQ(loader->pixels(), QSize(680, 440));
}

// The view moved on to another file while the first was still loading: the
// first file's late answer must not replace the second's picture.
TEST_F(QuickLookThumbnailStateTest, TheAnswerForTheCurrentPathWins)
{
    const QString slow = writeFile("slow.pdf", "%PDF-");
    const QString quick = writeFile("quick.pdf", "%PDF-");
    loader->hold(slow);
    const auto state = thumbnail(slow);
    // Without this wait the path could change before the slow load had begun, and no late answer
    // would ever come.
    ASSERT_TRUE(waitUntil([&] { return loader->asked().contains(slow); }));
    state->setPath(quick);
    // The slow load is still blocked here, so this also needs the quick one to run beside it and
    // not queue behind it.
    ASSERT_TRUE(waitUntil([&] { return state->hasImage(); }));
    EXPECT_EQ(state->image().text(QStringLiteral("path")), quick);

    loader->release(slow);
    ASSERT_TRUE(waitUntil([&] { return loader->answered() == 2; }));
    // The slow answer still fills the cache, but not this view.
    ASSERT_TRUE(waitUntil([&] { return QuickLookThumbnailCache::shared().cached(slow).has_value(); }));
    EXPECT_EQ(state->image().text(QStringLiteral("path")), quick);
    EXPECT_FALSE(state->loading());
}

TEST_F(QuickLookThumbnailStateTest, ViewsOfOneFileShareTheFirstThumbnail)
{
    const QString file = writeFile("report.pdf", "%PDF-");
    const auto card = thumbnail(file, {220, 150});
    // Made while the card's request may still be on its way. It has to join that request and not
    // start a second one.
    const auto editor = thumbnail(file, {64, 44});
    ASSERT_TRUE(settled(*card));
    ASSERT_TRUE(settled(*editor));
    const auto page = thumbnail(file, {340, 220});
    // Looked at without waiting: the picture is in the cache by now, so the state must have it as
    // soon as its path is set.
    EXPECT_TRUE(page->hasImage());

    EXPECT_EQ(loader->asked(), QStringList{file});
    // Twice the card's 220 by 150. The first request sets the size, and the larger page makes do
    // with it.
    EXPECT_EQ(loader->pixels(), QSize(440, 300));
    EXPECT_DOUBLE_EQ(editor->pictureHeight(), 44);
    EXPECT_NEAR(editor->pictureWidth(), 44 * 4.0 / 3, 1e-9);
    // Here the height decides: 220 / 300 is less than 340 / 400, so the width is 400 * 220 / 300,
    // or 293 and a third.
    EXPECT_DOUBLE_EQ(page->pictureWidth(), 293.0 + 1.0 / 3);
}

TEST_F(QuickLookThumbnailStateTest, AFailedThumbnailIsAskedForAgain)
{
    const QString file = writeFile("notes.md", "# Notes");
    loader->fail(file);
    for (int view = 1; view <= 2; ++view) {
        const auto state = thumbnail(file);
        ASSERT_TRUE(settled(*state));
        EXPECT_FALSE(state->hasImage());
        // One request more for each view: a failure is not kept in the cache, so the next view
        // tries again.
        EXPECT_EQ(loader->asked().size(), view);
    }
}

// Opening a FIFO for reading normally blocks until somebody writes to it, so a loader that just
// opened the document would never finish.
TEST_F(QuickLookThumbnailStateTest, AFifoAsTheDocumentEndsInThePlaceholder)
{
    QuickLookThumbnailCache::shared().setLoader(nullptr);
    const QString pipe = path("pipe.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(pipe, path("link.png")));
    for (const QString &file : {pipe, path("link.png")}) {
        const auto state = thumbnail(file);
        const bool finished = settled(*state);
        // Frees a loader that is stuck on the pipe: opening the writing end and closing it gives
        // the reader an end of file. With no reader the non-blocking open fails at once, which is
        // fine. It comes before the assertion, so a failing test does not leave a thread blocked.
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        ASSERT_TRUE(finished) << file.toStdString();
        EXPECT_FALSE(state->hasImage());
    }
}

// Only the last component counts, and a dot at its start or its end makes no extension. A slash at
// the end is passed over first, so "Book.pages/" still gives "pages".
TEST(QuickLookThumbnailExtension, IsTheLastComponentsOwn)
{
    struct Row {
        const char *name;
        const char *path;
        const char *extension;
    };
    const Row rows[] = {
        {"a plain extension", "/home/u/report.pdf", "pdf"},
        {"only the last of two", "/home/u/archive.tar.gz", "gz"},
        {"a hidden name has none", "/home/u/.profile", ""},
        {"no dot", "/home/u/Makefile", ""},
        {"a dot in a folder only", "/home/u/site.d/README", ""},
        {"a trailing slash", "/home/u/Book.pages/", "pages"},
        {"a trailing dot", "/home/u/draft.", ""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(QuickLookThumbnailState::pathExtension(QString::fromUtf8(row.path)), QString::fromUtf8(row.extension))
            << row.name;
}

}
