/*
 * Sorts command-line arguments into links and turns each link into a signal. parse() only
 * classifies, while route() emits, or keeps a connect link until setSharingAvailable() is called.
 * openArguments() just routes what it is given; receiveHandOff() also asks for a reopen when the
 * arguments held no link and no autostart flag.
 */
#include "LinkRouter.h"

#include "ImletLink.h"

#include <QUrl>

#include <utility>

namespace {

const QString kScheme = QStringLiteral("imlet");
const QString kAutostart = QStringLiteral("--autostart");

// The host exactly as written: QUrl would lower-case it, and only the
// lower-case spelling is a link of ours.
QString writtenHost(const QString &argument)
{
    const QString prefix = kScheme + QStringLiteral("://");
    if (!argument.startsWith(prefix))
        return QString();
    qsizetype end = prefix.size();
    while (end < argument.size() && argument[end] != u'/' && argument[end] != u'?' && argument[end] != u'#')
        ++end;
    return argument.mid(prefix.size(), end - prefix.size());
}

} // namespace

LinkRouter::LinkRouter(QObject *parent)
    : QObject(parent)
{
}

LinkRouter::Link LinkRouter::parse(const QString &argument)
{
    Link link;
    link.text = argument;
    const QString host = writtenHost(argument);
    if (host == QLatin1String("connect")) {
        link.kind = Link::Kind::Connect;
        return link;
    }
    if (host != QLatin1String("start") && host != QLatin1String("open"))
        return link;

    const ImletLink read = ImletLink::read(QUrl(argument, QUrl::StrictMode));
    switch (read.kind) {
    case ImletLink::Kind::start:
    case ImletLink::Kind::open:
        link.kind = read.kind == ImletLink::Kind::start ? Link::Kind::Start : Link::Kind::Open;
        link.id = read.id;
        return link;
    case ImletLink::Kind::notOurs:
    case ImletLink::Kind::malformed:
        // The written host said start or open; QUrl may still read another
        // one out of it (a user or a port before it).
        link.kind = Link::Kind::Unreadable;
        return link;
    }
    // The cases above all return. A new ImletLink kind needs its own case, as arriving here is
    // undefined behaviour.
    Q_UNREACHABLE();
}

bool LinkRouter::isAutostart(const QStringList &arguments)
{
    return arguments.contains(kAutostart);
}

void LinkRouter::openArguments(const QStringList &arguments)
{
    for (const QString &argument : arguments)
        route(parse(argument));
}

void LinkRouter::receiveHandOff(const QStringList &arguments)
{
    bool anyLink = false;
    for (const QString &argument : arguments) {
        const Link link = parse(argument);
        // An unreadable link counts too: it is reported through its own signal and does not also
        // bring up a window. An empty argument list counts as no link and does ask for the reopen.
        anyLink = anyLink || link.kind != Link::Kind::None;
        route(link);
    }
    // A login-item launch while Imlet already runs must not bring a window up.
    if (!anyLink && !isAutostart(arguments))
        emit reopenRequested();
}

void LinkRouter::setSharingAvailable()
{
    if (m_sharingAvailable)
        return;
    m_sharingAvailable = true;
    if (m_keptConnectLink.isEmpty())
        return;
    // The kept link is emptied before the signal goes out, and the flag above is already set, so a
    // listener that calls back in cannot have it sent twice.
    const QString link = std::exchange(m_keptConnectLink, QString());
    emit connectLinkReceived(link);
}

void LinkRouter::route(const Link &link)
{
    switch (link.kind) {
    case Link::Kind::None:
        return;
    case Link::Kind::Start:
        emit startRequested(link.id);
        return;
    case Link::Kind::Open:
        emit openRequested(link.id);
        return;
    case Link::Kind::Unreadable:
        emit unreadableLinkReceived(link.text);
        return;
    case Link::Kind::Connect:
        // Only one link is kept: a second connect link that comes before sharing is available
        // replaces the first.
        if (m_sharingAvailable)
            emit connectLinkReceived(link.text);
        else
            m_keptConnectLink = link.text;
        return;
    }
}
