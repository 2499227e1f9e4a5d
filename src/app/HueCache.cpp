/*
 * Looks at the file on every call but computes its hue only when the stamp differs from the kept
 * one; a missing file gets no hue and is never passed to the computation.
 */
#include "HueCache.h"

#include "XdgPaths.h"

#include <QFile>

#include <system_error>

HueCache::HueCache(Compute compute)
    : m_compute(std::move(compute))
{
}

std::optional<double> HueCache::hue(const QString &path)
{
    const QString file = XdgPaths::expandTilde(path);
    // Taken before computing, so a file replaced during the computation mismatches at the next
    // call and is read again.
    const Stamp stamp = stampOf(file);
    const auto found = m_entries.constFind(path);
    if (found != m_entries.cend() && found->stamp == stamp)
        return found->hue;
    const std::optional<double> hue = stamp.exists ? m_compute(file) : std::nullopt;
    m_entries.insert(path, Entry{stamp, hue});
    return hue;
}

HueCache::Stamp HueCache::stampOf(const QString &file)
{
    if (file.isEmpty())
        return {};
    const std::filesystem::path where(QFile::encodeName(file).toStdString());
    std::error_code error;
    if (!std::filesystem::is_regular_file(where, error))
        return {};
    Stamp stamp;
    // A file that vanishes after the check above counts as missing.
    stamp.size = std::filesystem::file_size(where, error);
    if (error)
        return {};
    stamp.modified = std::filesystem::last_write_time(where, error);
    if (error)
        return {};
    stamp.exists = true;
    return stamp;
}
