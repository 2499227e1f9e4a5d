#pragma once

#include <QString>

#include <optional>

// A phone that asked for or got access to an open-on-phone share.
struct PhoneDevice {
    QString id;
    std::optional<QString> name;
    QString kind; // "iPhone", "iPad", "Android phone", … worked out from the user agent

    // "Anna's phone (iPhone)", or "An iPad" / "A phone" without a name.
    QString phrase() const;

    bool operator==(const PhoneDevice &) const = default;
};
