/*
 * Carries a choice from the share sheet's send menu out to the desktop: fromKey turns a menu key
 * into an option, address works out the URL that option opens, and send hands that URL to the
 * desktop's opener. Nothing is kept between calls, so the caller says whether WhatsApp's app is
 * there. An option needs a row in menu and a key of its own, or fromKey can't find it.
 */
#include "InviteCardSending.h"

#include "AppInfoSource.h"
#include "DesktopOpener.h"

namespace InviteSending {

QList<SendMenuEntry> menu()
{
    return {{SendOption::mail, false}, {SendOption::gmail, true}, {SendOption::whatsApp, false}, {SendOption::more, true}};
}

QString title(SendOption option)
{
    switch (option) {
    case SendOption::mail:
        return QStringLiteral("Mail");
    case SendOption::gmail:
        return QStringLiteral("Gmail");
    case SendOption::whatsApp:
        return QStringLiteral("WhatsApp");
    case SendOption::more:
        return QStringLiteral("More\u2026");
    }
    return {};
}

QString symbol(SendOption option)
{
    switch (option) {
    case SendOption::mail:
    case SendOption::gmail:
        return QStringLiteral("envelope");
    case SendOption::whatsApp:
        return QStringLiteral("message");
    case SendOption::more:
        return QStringLiteral("ellipsis.circle");
    }
    return {};
}

QString key(SendOption option)
{
    switch (option) {
    case SendOption::mail:
        return QStringLiteral("mail");
    case SendOption::gmail:
        return QStringLiteral("gmail");
    case SendOption::whatsApp:
        return QStringLiteral("whatsApp");
    case SendOption::more:
        return QStringLiteral("more");
    }
    return {};
}

// Searches the menu's own rows and compares case-sensitively: "whatsApp" gives the WhatsApp
// option, "whatsapp" gives none.
std::optional<SendOption> fromKey(const QString &text)
{
    for (const SendMenuEntry &entry : menu())
        if (key(entry.option) == text)
            return entry.option;
    return std::nullopt;
}

std::optional<QUrl> mailURL(const QString &subject, const QString &body)
{
    // Both texts are encoded before they are joined, so an "&" in a subject travels as "%26" and
    // can't begin another field. Strict mode turns down a malformed address instead of mending it.
    const QUrl url(QStringLiteral("mailto:?subject=") + InviteMessage::percentEncoded(subject) + QStringLiteral("&body=")
                       + InviteMessage::percentEncoded(body),
                   QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool hasWhatsAppApp()
{
    return AppInfoSource::shared().defaultFor(AppInfoSource::schemeType(QStringLiteral("whatsapp"))).has_value();
}

std::optional<QUrl> address(SendOption option, const InviteMessage &message, bool whatsAppApp)
{
    switch (option) {
    case SendOption::mail:
        return mailURL(message.subject(), message.body());
    case SendOption::gmail:
        return message.gmailURL();
    case SendOption::whatsApp:
        return whatsAppApp ? message.whatsAppURL() : message.whatsAppWebURL();
    case SendOption::more:
        return std::nullopt;
    }
    return std::nullopt;
}

bool send(SendOption option, const InviteMessage &message, bool whatsAppApp)
{
    const std::optional<QUrl> url = address(option, message, whatsAppApp);
    // "More…" has no address, so the opener isn't called and the answer is false.
    return url && DesktopOpener::shared().openUrl(*url);
}

} // namespace InviteSending
