#pragma once

#include <QString>
#include <QUrl>
#include <QUuid>

// The links of Imlet's own scheme that act on an imlet: "imlet://start/<ID>"
// starts it (app-menu launchers and the command line use it) and
// "imlet://open/<ID>" shows it. Nothing else of that form is followed: a
// launcher writes exactly these, so anything more is a link someone made.
struct ImletLink {
    enum class Kind {
        notOurs,   // another scheme, or a host other than start and open
        start,
        open,
        malformed, // a start or open link that is not exactly one of the two forms
    };

    Kind kind = Kind::notOurs;
    QUuid id;

    static ImletLink read(const QUrl &url);
    static QUrl startLink(const QUuid &id);
    static QUrl openLink(const QUuid &id);
};
