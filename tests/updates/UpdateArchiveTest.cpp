/*
 * Feeds UpdateArchive::extract real tarballs and checks both its answer and the disk afterwards.
 * An empty string from extract means success, other text is the error. hostileTarball() writes an
 * archive with an executable bin/imlet-app plus whatever the test adds, and the tests try escaping
 * entries, a truncated file and a destination that is already taken. They need python3 to run.
 */
#include "UpdateArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a tarball with python's tarfile, which writes any name or link the
// test asks for, as a hostile archive would.
QString hostileTarball(const QString &folder, const QString &spec)
{
    const QString path = folder + "/update.tar.gz";
    // The spec replaces %1 as one more statement inside the with block, so it can call add(); an
    // empty spec leaves just bin/imlet-app. The output path travels as sys.argv[1] and needs no
    // quoting in the script.
    const QString script = QString(R"PY(
import tarfile, io, sys
with tarfile.open(sys.argv[1], 'w:gz') as t:
    def add(name, data=b'x', kind=tarfile.REGTYPE, link=''):
        info = tarfile.TarInfo(name); info.type = kind; info.linkname = link
        info.size = len(data) if kind == tarfile.REGTYPE else 0
        info.mode = 0o755
        t.addfile(info, io.BytesIO(data) if kind == tarfile.REGTYPE else None)
    add('bin/imlet-app', b'#!/bin/bash\n')
    %1
)PY").arg(spec);
    QProcess python;
    python.start("python3", {"-c", script, path});
    python.waitForFinished(60000);
    return python.exitCode() == 0 ? path : QString();
}

TEST(UpdateArchiveTest, UnpacksOnlyWhatStaysInsideItsFolder)
{
    struct Row {
        const char *name;
        const char *spec;
        bool unpacks;
    };
    // The hard link names a file inside the archive and is still refused, while the first symbolic
    // link is accepted although its target isn't in the archive.
    const Row rows[] = {
        {"plain files and a link inside", "add('bin/imlet', kind=tarfile.SYMTYPE, link='../libexec/imlet/imlet')", true},
        {"climbs out with ..", "add('../x')", false},
        {"climbs out in the middle", "add('share/../../x')", false},
        {"absolute path", "add('/tmp/x')", false},
        {"link to an absolute path", "add('bin/sh', kind=tarfile.SYMTYPE, link='/bin/sh')", false},
        {"link that climbs out", "add('bin/up', kind=tarfile.SYMTYPE, link='../../x')", false},
        {"hard link", "add('bin/hard', kind=tarfile.LNKTYPE, link='bin/imlet-app')", false},
        {"device file", "add('dev', kind=tarfile.CHRTYPE)", false},
    };
    for (const Row &row : rows) {
        QTemporaryDir dir;
        const QString archive = hostileTarball(dir.path(), row.spec);
        ASSERT_FALSE(archive.isEmpty()) << row.name;
        // Two levels deep, so ../x would land in install/x, and so would share/../../x: from share
        // up to 58, then up to install.
        const QString destination = dir.filePath("install/58");
        const QString error = UpdateArchive::extract(archive, destination);
        EXPECT_EQ(error.isEmpty(), row.unpacks) << row.name << ": " << error.toStdString();
        EXPECT_EQ(QFileInfo(destination + "/bin/imlet-app").isExecutable(), row.unpacks) << row.name;
        if (!row.unpacks)
            EXPECT_FALSE(QFileInfo::exists(destination)) << row.name << ": a half-made folder was left";
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("install/x"))) << row.name;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("x"))) << row.name;
    }
}

TEST(UpdateArchiveTest, ADamagedArchiveLeavesNothing)
{
    QTemporaryDir dir;
    const QString archive = hostileTarball(dir.path(), "add('share/imlet/big', b'y' * 100000)");
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray whole = file.readAll();
    // The first half stays as it was, so the file still starts like a sound gzip archive and
    // breaks off midway.
    file.resize(whole.size() / 2);
    file.close();
    EXPECT_FALSE(UpdateArchive::extract(archive, dir.filePath("58")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("58")));
}

TEST(UpdateArchiveTest, NeverUnpacksOverAnExistingFolder)
{
    QTemporaryDir dir;
    const QString archive = hostileTarball(dir.path(), "");
    QDir().mkpath(dir.filePath("58"));
    // A symbolic link to an existing folder has to be refused like a plain folder, or the build
    // would be written into the link's target.
    QFile::link("/etc", dir.filePath("59"));
    EXPECT_FALSE(UpdateArchive::extract(archive, dir.filePath("58")).isEmpty());
    EXPECT_FALSE(UpdateArchive::extract(archive, dir.filePath("59")).isEmpty()) << "a link in the way";
}

}
