/*
 * Unpacks a tar archive through libarchive in two passes over the same file. The first pass only
 * reads headers and judges each entry by its type, path and link target; the second judges them
 * again and writes them below the destination. Once the destination has been made, an error return
 * goes through one helper that removes it. The path rule works on the text of the paths alone and
 * never looks at the disk.
 */
#include "UpdateArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <sys/stat.h>

namespace UpdateArchive {

namespace {

// These deleters close a libarchive handle on every return path. They drop the library's result,
// so a result that matters has to be asked for before.
struct ReadFree {
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive *a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReadFree>;
using Writer = std::unique_ptr<archive, WriteFree>;

// The depth a relative path reaches, step by step; -1 once it climbs out.
int depthAfter(int depth, const QString &path)
{
    // From 0, "a/../b" goes 1, 0, 1 and is fine. "a/../../b" goes 1, 0, -1 and stops there,
    // although its last step would lead back to 0.
    for (const QString &step : path.split('/', Qt::SkipEmptyParts)) {
        if (step == ".")
            continue;
        depth += step == ".." ? -1 : 1;
        if (depth < 0)
            return -1;
    }
    return depth;
}

Reader openReader(const QString &archivePath)
{
    Reader reader(archive_read_new());
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_tar(reader.get());
    // On failure the handle is freed on return, and the library's error text with it, so callers
    // get an empty reader and use a fixed message.
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 64 * 1024)
        != ARCHIVE_OK)
        return {};
    return reader;
}

QString entryError(archive_entry *entry)
{
    const char *name = archive_entry_pathname(entry);
    const mode_t type = archive_entry_filetype(entry);
    const QString path = QString::fromUtf8(name ? name : "");
    // A hard link is marked apart from the file type, so the type test below can't be relied on to
    // catch it.
    if (archive_entry_hardlink(entry))
        return QString("The update holds a hard link (%1).").arg(path);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
        return QString("The update holds a special file (%1).").arg(path);
    const char *target = archive_entry_symlink(entry);
    // A link without a target is given "/", which staysInside refuses. For files and folders the
    // null string says that there is no link to judge.
    if (!staysInside(path, type == AE_IFLNK ? QString::fromUtf8(target ? target : "/") : QString()))
        return QString("The update holds a path that leaves its folder (%1).").arg(path);
    return {};
}

QString libraryError(const char *what, archive *a)
{
    return QString("%1: %2").arg(what, QString::fromUtf8(archive_error_string(a)));
}

}

bool staysInside(const QString &path, const QString &linkTarget)
{
    if (path.isEmpty() || path.startsWith('/'))
        return false;
    const int depth = depthAfter(0, path);
    if (depth < 0)
        return false;
    // The folder itself ("./") may come as an entry; a link may not be it.
    if (linkTarget.isNull())
        return true;
    // Null meant no link; an empty target is a link and is refused. A link at "bin/app" has depth
    // 2 and its target starts from 1: "../lib/x" goes 0, 1, 2 and stays inside, while "../../x"
    // goes 0, -1 and is refused.
    if (depth < 1 || linkTarget.isEmpty() || linkTarget.startsWith('/'))
        return false;
    // A link's target is read from the folder the link is in.
    return depthAfter(depth - 1, linkTarget) >= 0;
}

QString extract(const QString &archivePath, const QString &destination,
                const std::function<void(double)> &progress)
{
    // A first pass reads every entry, so a bad one anywhere stops the
    // unpacking before anything is written.
    {
        Reader reader = openReader(archivePath);
        if (!reader)
            return "The update can't be opened.";
        archive_entry *entry = nullptr;
        int status;
        while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
            const QString error = entryError(entry);
            if (!error.isEmpty())
                return error;
        }
        // The loop ends on anything but ARCHIVE_OK, even a warning, and only the regular end of
        // the archive is accepted.
        if (status != ARCHIVE_EOF)
            return libraryError("The update is damaged", reader.get());
    }

    // exists() follows links and is false for a dangling one, hence the second test. Both come
    // before fail is defined, so a folder that was already there is never removed.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
        return QString("%1 already exists.").arg(destination);
    if (!QDir().mkpath(destination))
        return QString("%1 can't be made.").arg(destination);
    auto fail = [&](const QString &error) {
        QDir(destination).removeRecursively();
        return error;
    };

    Reader reader = openReader(archivePath);
    if (!reader)
        return fail("The update can't be opened.");
    Writer writer(archive_write_disk_new());
    // Entries were checked above and get absolute paths inside the
    // destination, so the library's own absolute-path guard cannot apply;
    // its link and ".." guards still do.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME
                                                     | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                                                     | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    // At least 1, because progress divides by it.
    const qint64 total = std::max<qint64>(1, QFileInfo(archivePath).size());
    const QByteArray prefix = QFile::encodeName(QDir(destination).absolutePath()) + '/';
    archive_entry *entry = nullptr;
    int status;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        // Checked again: the file may have changed between the passes.
        const QString error = entryError(entry);
        if (!error.isEmpty())
            return fail(error);
        archive_entry_set_pathname(entry, (prefix + archive_entry_pathname(entry)).constData());
        // Drops the setuid, setgid and sticky bits and write access for group and others: 04777
        // becomes 0755, and 0666 becomes 0644.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return fail(libraryError("The update can't be unpacked", writer.get()));
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int data;
        while ((data = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            // Blocks carry their own offset, so the gaps of a sparse file are kept.
            if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                return fail(libraryError("The update can't be unpacked", writer.get()));
        }
        if (data != ARCHIVE_EOF)
            return fail(libraryError("The update is damaged", reader.get()));
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return fail(libraryError("The update can't be unpacked", writer.get()));
        // Filter -1 counts the raw bytes taken from the archive file, before decompression, which
        // is what the file size can be compared with.
        if (progress)
            progress(std::min(1.0, double(archive_filter_bytes(reader.get(), -1)) / double(total)));
    }
    if (status != ARCHIVE_EOF)
        return fail(libraryError("The update is damaged", reader.get()));
    // Closing applies what libarchive put off, such as folder times and permissions. The deleter
    // would do it too, but its failure would go unseen.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return fail(libraryError("The update can't be unpacked", writer.get()));
    if (progress)
        progress(1.0);
    return {};
}

}
