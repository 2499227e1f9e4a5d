/*
 * Checks the list of registry safety copies, from the texts of its rows to asking, cancelling and
 * confirming a restore. The fixture writes a registry and three copies into the sandbox, then
 * starts a store on them and hands it to the model. Ages come from the model's replaceable clock
 * and from the files' modification times, so both are set by hand. A restore takes two steps:
 * ask() marks a row as pending, and only then does confirm() change the registry.
 */
#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "SafetyCopiesModel.h"

#include "support/RecordingOpener.h"
#include "support/SafetyCopyFiles.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

// Three copies of known age against a fixed clock: one imlet two hours ago,
// none yesterday, and one that does not read, last week. Dates are local
// times, so the texts are the same in every time zone.
class SafetyCopiesModelTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // The default locale belongs to the whole process, so it is kept here for TearDown. The
        // expected dates, such as "3/14/25 7:26 AM", are in the US English short format.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

        writeFile(QStringLiteral(".local/share/Imlet/projects.json"), registryOf({"tally", "notes"}));
        addCopy("projects-20250314-072600-000.json", registryOf({"one"}), QDateTime(QDate(2025, 3, 14), QTime(7, 26)));
        // A valid list with no imlets, unlike the broken copy below: it counts as 0 and can be
        // restored.
        addCopy("projects-20250313-090000-000.json", registryOf({}), QDateTime(QDate(2025, 3, 13), QTime(9, 0)));
        addCopy("projects-20250306-090000-000.json", "{ broken", QDateTime(QDate(2025, 3, 6), QTime(9, 0)));

        store = startedStore(registryPath());
        // Set before the store, so that the model already has the fixed clock when it first gets
        // copies to list.
        model.now = [] { return QDateTime(QDate(2025, 3, 14), QTime(9, 26)); };
        model.setStore(store.get());
    }
    void TearDown() override
    {
        QLocale::setDefault(m_locale);
        Sandbox::TearDown();
    }

    void addCopy(const char *name, const QByteArray &bytes, const QDateTime &modified)
    {
        const QString p = writeFile(QStringLiteral(".local/share/Imlet/Safety Copies/") + QLatin1String(name), bytes);
        // The time is split into whole seconds and the rest in nanoseconds: 1500 ms would become 1
        // s and 500000000 ns. Access and modification time get the same value.
        const qint64 ms = modified.toMSecsSinceEpoch();
        struct timespec times[2];
        times[0].tv_sec = ms / 1000;
        times[0].tv_nsec = (ms % 1000) * 1000000;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(p).constData(), times, 0), 0);
    }
    QVariant cell(int row, SafetyCopiesModel::Role role) const { return model.data(model.index(row), role); }

    RecordingOpener opener;
    // Declared before the model, which is handed a plain pointer to it. Members are destroyed in
    // reverse order, so the model goes first.
    std::unique_ptr<RegistryStore> store;
    SafetyCopiesModel model;

private:
    QLocale m_locale;
};

TEST(SafetyCopiesModelTexts, CountsImletsOrSaysTheCopyIsUnreadable)
{
    EXPECT_EQ(SafetyCopiesModel::countText(1), QStringLiteral("1 imlet"));
    EXPECT_EQ(SafetyCopiesModel::countText(0), QStringLiteral("0 imlets"));
    EXPECT_EQ(SafetyCopiesModel::countText(2), QStringLiteral("2 imlets"));
    EXPECT_EQ(SafetyCopiesModel::countText(std::nullopt), QStringLiteral("unreadable"));
}

TEST_F(SafetyCopiesModelTest, RowsAreNewestFirstWithDateAgeAndCount)
{
    const struct {
        const char *date;
        const char *detail;
        bool canRestore;
    } rows[] = {
        {"3/14/25 7:26 AM", "2 hours ago · 1 imlet", true},
        {"3/13/25 9:00 AM", "yesterday · 0 imlets", true},
        {"3/6/25 9:00 AM", "last week · unreadable", false},
    };
    ASSERT_EQ(model.rowCount(), int(std::size(rows)));
    for (int i = 0; i < model.rowCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cell(i, SafetyCopiesModel::DateTextRole).toString(), QString::fromUtf8(rows[i].date));
        EXPECT_EQ(cell(i, SafetyCopiesModel::DetailTextRole).toString(), QString::fromUtf8(rows[i].detail));
        EXPECT_EQ(cell(i, SafetyCopiesModel::CanRestoreRole).toBool(), rows[i].canRestore);
    }
    EXPECT_FALSE(cell(3, SafetyCopiesModel::DateTextRole).isValid());
}

TEST_F(SafetyCopiesModelTest, AskingQuestionsOnlyRestorableRowsAndCancelKeepsTheList)
{
    QSignalSpy pending(&model, &SafetyCopiesModel::pendingChanged);
    // Row 2 is the unreadable copy, 3 lies just past the end and -1 before the start. None may
    // become pending or send a signal.
    for (const int row : {2, 3, -1}) {
        SCOPED_TRACE(row);
        model.ask(row);
        EXPECT_FALSE(model.hasPending());
    }
    EXPECT_EQ(pending.size(), 0);

    model.ask(1);
    EXPECT_TRUE(model.hasPending());
    EXPECT_EQ(model.pendingMessage(),
              QStringLiteral("Your current list of imlets is replaced with the one from 3/13/25 9:00 AM. "
                             "The current list is kept as a new safety copy."));
    EXPECT_EQ(pending.size(), 1);

    // The file's bytes are the measure here: neither cancelling nor a confirm() with nothing
    // pending may write to the registry.
    const QByteArray before = readFile(registryPath());
    model.cancel();
    EXPECT_FALSE(model.hasPending());
    EXPECT_EQ(model.pendingMessage(), QString());
    EXPECT_EQ(readFile(registryPath()), before);
    EXPECT_EQ(store->notice(), QString());
    EXPECT_EQ(model.rowCount(), 3);

    model.confirm();
    EXPECT_EQ(readFile(registryPath()), before) << "nothing was pending";
    EXPECT_EQ(store->notice(), QString());
}

TEST_F(SafetyCopiesModelTest, ConfirmRestoresThePendingCopyAndListsTheCopyOfTheCurrentList)
{
    model.ask(1);
    // Confirming saves the current list as a new copy, stamped with the real time. Against the
    // fixed clock of 2025 its age would not read "now".
    model.now = [] { return QDateTime::currentDateTime(); };

    model.confirm();

    EXPECT_FALSE(model.hasPending());
    EXPECT_TRUE(store->projects().isEmpty());
    EXPECT_EQ(store->notice(), QStringLiteral("Restored the list from 3/13/25 9:00 AM"));
    // The three copies from the fixture and the one just made of the replaced list, which held two
    // imlets and comes first as the newest.
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(cell(0, SafetyCopiesModel::DetailTextRole).toString(), QStringLiteral("now · 2 imlets"));
}

TEST_F(SafetyCopiesModelTest, ShowInFilesOpensTheFolderOnlyWhenItExists)
{
    const QString folder = store->safetyCopiesFolder();
    model.showFolder();
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});

    opener.opened.clear();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    model.showFolder();
    EXPECT_TRUE(opener.opened.isEmpty());
}

}
