#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

// The dominant hue of icon files, worked out once per file and kept under
// the path text as the caller gave it ("~/a.png" and its expanded form are
// two entries with the same answer). An entry also notes what the file was
// when it was read, so an icon replaced at the same path is read again,
// while one that stays as it was, or stays missing, is not.
class HueCache
{
public:
    // `compute` answers for one file, given its path with "~" expanded.
    using Compute = std::function<std::optional<double>(const QString &file)>;

    explicit HueCache(Compute compute);

    std::optional<double> hue(const QString &path);
    qsizetype size() const { return m_entries.size(); }

private:
    // What the file at a path was: missing, or its size and modification
    // time, which the file system keeps to the nanosecond.
    struct Stamp {
        bool exists = false;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        bool operator==(const Stamp &) const = default;
    };
    struct Entry {
        Stamp stamp;
        std::optional<double> hue;
    };

    static Stamp stampOf(const QString &file);

    Compute m_compute;
    QHash<QString, Entry> m_entries;
};
