#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

// A phone (or tablet, or computer) that asked to open a phone share: who it
// claims to be, where it came from and where it wanted to go. Kind, browser
// and the texts built from them are read from the User-Agent each time, so
// they are what the browser claims, never proof.
struct PhoneDevice {
    QString id;          // 22 URL-safe random characters, also its admission cookie
    QString address;     // the peer's address text, "unknown" when none
    QString userAgent;   // of the first request; empty when absent
    QDateTime askedAt;   // the first request that carried the key
    QString returnPath;  // that request's target without the key, "/" at least
    std::optional<QString> name; // typed on the waiting page, at most 40 characters

    // "iPhone", "iPad", "Android phone", "Android tablet", "Mac or iPad" or
    // "device".
    QString kind() const;
    // "Safari on iOS 17.4.1", "Edge", "A browser".
    QString browser() const;
    // "Anna (iPhone)", or the kind alone.
    QString displayName() const;
    // "Anna (iPhone)", or "An iPhone", "A device".
    QString phrase() const;
    QString symbolName() const;

    bool operator==(const PhoneDevice &) const = default;
};

// The (kind, browser) a User-Agent announces.
std::pair<QString, QString> describeUserAgent(QStringView userAgent);
// The version right after `marker`: digits, "_" and "." with "_" read as
// "."; none when the marker is missing or nothing follows it.
std::optional<QString> versionAfter(QStringView marker, QStringView userAgent);
