/*
 * Turns a User-Agent text into a device kind and a browser description, and builds the names,
 * phrases and symbols shown for a device from these. `describeUserAgent` does the reading by
 * looking for known words in a fixed order; the methods of PhoneDevice call it anew each time and
 * store nothing. The kind texts also serve as keys for `symbolName`, so a changed wording must be
 * changed there too.
 */
#include "PhoneDevice.h"

std::optional<QString> versionAfter(QStringView marker, QStringView userAgent)
{
    const qsizetype at = userAgent.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    QString version;
    // Reading stops at the first other character: after the marker "iPhone OS ", the text "17_4_1
    // like Mac" gives "17.4.1".
    for (qsizetype i = at + marker.size(); i < userAgent.size(); ++i) {
        const QChar c = userAgent.at(i);
        if (!(c.isDigit() || c == u'_' || c == u'.'))
            break;
        version.append(c == u'_' ? QChar(u'.') : c);
    }
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

namespace {

// The system's name with its version; none when the version is not there.
std::optional<QString> system(const QString &name, QStringView marker, QStringView userAgent)
{
    const std::optional<QString> version = versionAfter(marker, userAgent);
    if (!version)
        return std::nullopt;
    return name + u' ' + *version;
}

} // namespace

std::pair<QString, QString> describeUserAgent(QStringView ua)
{
    QString kind;
    std::optional<QString> os;
    if (ua.contains(u"iPhone")) {
        kind = QStringLiteral("iPhone");
        os = system(QStringLiteral("iOS"), u"iPhone OS ", ua);
    } else if (ua.contains(u"iPad")) {
        kind = QStringLiteral("iPad");
        os = system(QStringLiteral("iPadOS"), u"CPU OS ", ua);
    } else if (ua.contains(u"Android")) {
        // Android browsers on phones add "Mobile" to their text and those on tablets usually leave
        // it out.
        kind = ua.contains(u"Mobile") ? QStringLiteral("Android phone") : QStringLiteral("Android tablet");
        os = system(QStringLiteral("Android"), u"Android ", ua);
    } else {
        // Current iPads announce themselves as a Mac.
        kind = ua.contains(u"Macintosh") ? QStringLiteral("Mac or iPad") : QStringLiteral("device");
    }

    QString browser;
    // The order matters because browsers name each other: Chrome's text also holds "Safari", and
    // Edge's holds "Chrome/" and "Safari" besides its own "Edg". Safari is therefore tried last,
    // and Chrome only without "Edg".
    if (ua.contains(u"CriOS") || (ua.contains(u"Chrome/") && !ua.contains(u"Edg")))
        browser = QStringLiteral("Chrome");
    else if (ua.contains(u"FxiOS") || ua.contains(u"Firefox/"))
        browser = QStringLiteral("Firefox");
    else if (ua.contains(u"EdgiOS") || ua.contains(u"Edg"))
        browser = QStringLiteral("Edge");
    else if (ua.contains(u"Safari"))
        browser = QStringLiteral("Safari");
    else
        browser = QStringLiteral("A browser");
    if (os)
        browser += QStringLiteral(" on ") + *os;
    return {kind, browser};
}

QString PhoneDevice::kind() const
{
    return describeUserAgent(userAgent).first;
}

QString PhoneDevice::browser() const
{
    return describeUserAgent(userAgent).second;
}

QString PhoneDevice::displayName() const
{
    // Both values go in with one arg() call, so a "%2" typed as part of the name is not taken for
    // a placeholder.
    if (name)
        return QStringLiteral("%1 (%2)").arg(*name, kind());
    return kind();
}

QString PhoneDevice::phrase() const
{
    if (name)
        return displayName();
    const QString what = kind();
    // Goes by the first letter only, which suits the fixed kinds: "An iPhone" and "An Android
    // tablet", but "A Mac or iPad".
    const bool vowel = !what.isEmpty() && QStringLiteral("aeiou").contains(what.at(0).toLower());
    return (vowel ? QStringLiteral("An ") : QStringLiteral("A ")) + what;
}

QString PhoneDevice::symbolName() const
{
    const QString what = kind();
    if (what == u"iPhone")
        return QStringLiteral("iphone");
    if (what == u"iPad")
        return QStringLiteral("ipad");
    // The prefix covers both the phone and the tablet kind.
    if (what.startsWith(u"Android"))
        return QStringLiteral("candybarphone");
    if (what == u"Mac or iPad")
        return QStringLiteral("laptopcomputer");
    return QStringLiteral("display");
}
