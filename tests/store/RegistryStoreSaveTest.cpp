#include "RegistryCodec.h"
#include "RegistryStore.h"

#include "support/Sandbox.h"
#include "support/StartedStore.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

// The store remembers the records it last read and wrote, so a save decodes
// and encodes only what changed. Other programs change the file between the
// store's saves; nothing they wrote may be lost to what the store remembers.

namespace {

const QString kStamp = QStringLiteral("2025-03-14T09:26:53.589Z");

ProjectRecord named(const QString &name)
{
    return ProjectRecord(QUuid::createUuid(), name, QStringLiteral("Counts things."), QStringLiteral("Codex"),
                         QStringLiteral("~/") + name, LaunchAction{LaunchKind::folder, QStringLiteral("~/") + name},
                         std::nullopt, std::nullopt, false, kStamp, kStamp);
}

struct OtherProgram {
    const char *name;
    // A bash script run with the registry's path as $1, as the helper or the
    // skill would change it from outside.
    QByteArray script;
};

class RegistryStoreSave : public Sandbox, public ::testing::WithParamInterface<OtherProgram>
{
protected:
    void runOtherProgram(const QByteArray &script)
    {
        const QString path = writeFile(QStringLiteral("bin/other-program"), "#!/bin/bash\nset -e\n" + script, 0755);
        QProcess process;
        process.start(path, {registryPath()});
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    std::optional<ProjectRecord> inFile(const QUuid &id)
    {
        const auto decoded = RegistryCodec::decode(readFile(registryPath()));
        EXPECT_TRUE(decoded) << decoded.error.toStdString();
        if (decoded) {
            for (const ProjectRecord &r : decoded.registry->projects) {
                if (r.id == id)
                    return r;
            }
        }
        return std::nullopt;
    }
};

TEST_P(RegistryStoreSave, KeepsWhatAnotherProgramChangedBetweenTwoSaves)
{
    writeRegistry({named(QStringLiteral("alpha")), named(QStringLiteral("bravo")), named(QStringLiteral("carol"))});
    auto store = startedStore(registryPath());
    ASSERT_EQ(store->projects().size(), 3);
    auto recordNamed = [&](const QString &name) {
        for (const ProjectRecord &r : store->projects()) {
            if (r.name == name)
                return r;
        }
        ADD_FAILURE() << "no record " << name.toStdString();
        return ProjectRecord();
    };
    const ProjectRecord alpha = recordNamed(QStringLiteral("alpha"));
    const ProjectRecord bravo = recordNamed(QStringLiteral("bravo"));
    const ProjectRecord carol = recordNamed(QStringLiteral("carol"));

    // A first save, so the store remembers the whole file as it wrote it.
    ProjectRecord first = alpha;
    first.summary = QStringLiteral("First change.");
    ASSERT_TRUE(store->save(first, false, false)) << store->errorMessage().toStdString();

    runOtherProgram(GetParam().script);

    ProjectRecord second = carol;
    second.summary = QStringLiteral("Second change.");
    ASSERT_TRUE(store->save(second, false, false)) << store->errorMessage().toStdString();

    const auto bravoNow = inFile(bravo.id);
    ASSERT_TRUE(bravoNow.has_value());
    EXPECT_EQ(bravoNow->name, QStringLiteral("omega"));
    EXPECT_EQ(inFile(alpha.id)->summary, QStringLiteral("First change."));
    EXPECT_EQ(inFile(carol.id)->summary, QStringLiteral("Second change."));
    EXPECT_EQ(store->record(bravo.id)->name, QStringLiteral("omega"));
}

INSTANTIATE_TEST_SUITE_P(
    RegistryStore, RegistryStoreSave,
    ::testing::Values(
        // Same length, same file: only the bytes tell the change.
        OtherProgram{"InPlaceRewriteOfTheSameLength",
                     "sed 's/\"name\": \"bravo\"/\"name\": \"omega\"/' \"$1\" > \"$1.new\"\ncat \"$1.new\" > \"$1\"\n"},
        // A replace by rename, the way a careful writer works.
        OtherProgram{"AtomicReplace", "sed -i 's/\"name\": \"bravo\"/\"name\": \"omega\"/' \"$1\"\n"},
        // A writer with its own layout: one line, different spacing.
        OtherProgram{"RewriteInAnotherLayout",
                     "tr -d '\\n' < \"$1\" | sed 's/\"name\": \"bravo\"/\"name\":\"omega\"/; s/  */ /g' > \"$1.new\"\n"
                     "mv \"$1.new\" \"$1\"\n"}),
    [](const ::testing::TestParamInfo<OtherProgram> &info) { return std::string(info.param.name); });

}
