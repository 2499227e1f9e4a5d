/*
 * Builds encoded registries from names, sets file times through utimensat, and gives GoogleTest a
 * readable form of QString.
 */
#include "SafetyCopyFiles.h"

#include "ProjectRegistry.h"
#include "RegistryCodec.h"

#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

QByteArray registryOf(const QStringList &names)
{
    const QString stamp = QStringLiteral("2025-03-14T09:26:53.589Z");
    ProjectRegistry registry;
    for (const QString &name : names) {
        // Ids are random, so two calls with the same names give different records; only the stamp
        // is fixed.
        registry.projects.append(ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Other"),
                                               QStringLiteral("~/") + name, LaunchAction::none(), std::nullopt,
                                               std::nullopt, false, stamp, stamp));
    }
    return RegistryCodec::encode(registry);
}

void setModified(const QString &path, const QDateTime &when)
{
    const qint64 ms = when.toMSecsSinceEpoch();
    struct timespec times[2];
    // Splits milliseconds into seconds and nanoseconds: 1500 ms becomes 1 s and 500000000 ns. The
    // access time gets the same value.
    times[0].tv_sec = ms / 1000;
    times[0].tv_nsec = (ms % 1000) * 1000000;
    times[1] = times[0];
    // A failed ASSERT leaves only this function; the calling test runs on, marked as failed.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
