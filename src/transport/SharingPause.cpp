#include "SharingPause.h"

#include "Defaults.h"

SharingPause::SharingPause(Defaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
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
    return reassurance();
}

void SharingPause::setMessage(const std::optional<QString> &message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

std::optional<QString> SharingPause::messageFromFeedItem(const QVariantMap &)
{
    return std::nullopt;
}
