/*
 * Fills fixed sentences with the sender, the imlet and the link, and wraps the result in compose
 * addresses for a mail page and a chat app. The subject also opens the mail body, so both name the
 * sender in the same way. Text bound for an address goes through percentEncoded() first and
 * addressOf() last, which answers nothing when the address does not parse.
 */
#include "InviteMessage.h"

namespace {

std::optional<QUrl> addressOf(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

}

QString InviteMessage::subjectLine(const QString &sender, const QString &imlet)
{
    // A name made of blanks counts as no name, so the sentence falls back to "I".
    const QString name = sender.trimmed();
    if (name.isEmpty())
        return QStringLiteral("I shared %1 with you").arg(imlet);
    // Both values go in with one arg() call, so a sender's name that itself holds "%2" is not
    // filled in a second time.
    return QStringLiteral("%1 shared %2 with you").arg(name, imlet);
}

QString InviteMessage::subject() const
{
    return subjectLine(sender, imlet);
}

QString InviteMessage::text() const
{
    return QStringLiteral("I'm sharing ") + imlet
        + QStringLiteral(" with you. Open this on your computer, on the same network as mine:\n") + link
        + QStringLiteral("\n\nYou'll need Imlet (free for this). The link expires in 7 days.");
}

QString InviteMessage::body() const
{
    const QString name = sender.trimmed();
    const QString whose = name.isEmpty() ? QStringLiteral("my") : name + QStringLiteral("'s");
    const QString whom = name.isEmpty() ? QStringLiteral("me") : name;
    return subject() + QStringLiteral(". It runs on ") + whose
        + QStringLiteral(" computer, and you open it from yours with Imlet, a Linux app.\n\n")
        + QStringLiteral("Open it while you're on the same network as ") + whom + QStringLiteral(":\n\n") + link
        + QStringLiteral("\n\nDon't have Imlet yet? Download it from the same link. It's free to open shared "
                         "imlets.\n\nThis link expires in 7 days.");
}

// Encoding keeps an "&" or "#" in a name from ending the su or body value early.
std::optional<QUrl> InviteMessage::gmailURL() const
{
    return addressOf(QStringLiteral("https://mail.google.com/mail/?view=cm&fs=1&su=") + percentEncoded(subject())
                     + QStringLiteral("&body=") + percentEncoded(body()));
}

std::optional<QUrl> InviteMessage::whatsAppURL() const
{
    return addressOf(QStringLiteral("whatsapp://send?text=") + percentEncoded(text()));
}

std::optional<QUrl> InviteMessage::whatsAppWebURL() const
{
    return addressOf(QStringLiteral("https://wa.me/?text=") + percentEncoded(text()));
}

QString InviteMessage::percentEncoded(const QString &text)
{
    // Qt leaves exactly the unreserved characters of RFC 3986 as they are.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
