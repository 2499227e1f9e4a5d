#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The small page a phone sees while the owner has not let it in yet, or
// after the owner refused it: the imlet, who shares it from which computer,
// and a status line. While waiting it offers a name field and polls until
// the owner decides.
struct GatePage {
    enum class State { waiting, denied };

    QString appName;
    std::optional<QString> iconDataURI;  // "data:image/png;base64,…"
    QString ownerName;                   // may be empty
    std::optional<QString> photoDataURI; // the owner's photo, PNG
    QString macName;                     // the computer's name; may be empty

    // The whole page, to be sent as UTF-8 text/html.
    QString html(State state) const;

    // The fixed page for every request without the key or cookie; it shows
    // nothing of the share.
    static QString lockedPage();

    bool operator==(const GatePage &) const = default;
};

// "&", "<", ">", the double quote and the apostrophe as entities.
QString htmlEscape(QStringView text);
