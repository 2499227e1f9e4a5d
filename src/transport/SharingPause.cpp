/*
 * Keeps one optional text that is both the pause state and its wording: read from the defaults at
 * construction, changed through setMessage. messageFromFeedItem leaves that state alone; its
 * result has the form setMessage takes, where nothing lifts the pause.
 */
#include "SharingPause.h"

#include "Defaults.h"

#include <QTextBoundaryFinder>

namespace {

constexpr int kMessageLength = 140;

// The text under `key`, when the value there is a text at all.
std::optional<QString> textUnder(const QVariantMap &properties, const QString &key)
{
    const auto found = properties.constFind(key);
    if (found == properties.cend() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

// The first `count` characters as a reader counts them: a cut never parts an
// accent from its letter or splits an emoji.
QString firstCharacters(const QString &text, int count)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && graphemes.toNextBoundary() >= 0)
        ++seen;
    // If the boundaries run out first, as with 3 characters against a count of 140, the text goes
    // back whole.
    return seen < count ? text : text.left(graphemes.position());
}

}

SharingPause::SharingPause(Defaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_message(defaults.stringValue(QLatin1String(defaultsKey)))
{
}

SharingPause &SharingPause::shared()
{
    static SharingPause pause(Defaults::shared());
    return pause;
}

QString SharingPause::title()
{
    return QStringLiteral("Sharing is temporarily unavailable");
}

QString SharingPause::reassurance()
{
    return QStringLiteral("We're working on it. Sharing comes back on its own, nothing to do on your side.");
}

QString SharingPause::bannerText() const
{
    if (m_message && !m_message->isEmpty())
        return *m_message + QLatin1Char(' ') + reassurance();
    return reassurance();
}

void SharingPause::setMessage(const std::optional<QString> &message)
{
    if (message == m_message)
        return;
    // Set before the signal, so directly connected slots read the new state; the defaults still
    // hold the old one then.
    m_message = message;
    emit messageChanged();
    if (message)
        m_defaults.setValue(QLatin1String(defaultsKey), *message);
    else
        m_defaults.remove(QLatin1String(defaultsKey));
}

std::optional<QString> SharingPause::messageFromFeedItem(const QVariantMap &properties)
{
    std::optional<QString> text = textUnder(properties, QStringLiteral("imlet:sharingPaused"));
    // The plain key counts only when the prefixed one is missing or not a string; an empty
    // prefixed text still wins.
    if (!text)
        text = textUnder(properties, QStringLiteral("sharingPaused"));
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    // The bare word becomes an empty message, as a blank text does: still paused, with the banner
    // showing only the reassurance.
    if (trimmed == QLatin1String("paused"))
        return QString();
    return firstCharacters(trimmed, kMessageLength);
}
