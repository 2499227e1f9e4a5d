#pragma once

#include "InviteMessage.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The ways an invite link leaves this computer from the share sheet's menu.
// There is no system share service on the desktop: a message or AirDrop has
// no counterpart, mail goes out as a "mailto:" address, Gmail and WhatsApp
// open in the browser (or WhatsApp's own app, when the desktop knows one),
// and "More…" is a small dialog of our own.
enum class SendOption { mail, gmail, whatsApp, more };

struct SendMenuEntry {
    SendOption option;
    bool separatorBefore = false;
};

namespace InviteSending {

// Mail, then Gmail and WhatsApp, then "More…", each group behind a separator.
QList<SendMenuEntry> menu();
QString title(SendOption option);
// A name of the symbol table.
QString symbol(SendOption option);
// The option a menu key names; none for a key that names no option.
std::optional<SendOption> fromKey(const QString &key);
QString key(SendOption option);

// "mailto:?subject=…&body=…" with every byte but letters, digits and "-._~"
// percent-encoded.
std::optional<QUrl> mailURL(const QString &subject, const QString &body);
// Whether the desktop has an application for "whatsapp:" addresses.
bool hasWhatsAppApp();
// What sending with `option` opens; none for "More…", which opens nothing,
// and for a text that makes no address. WhatsApp's own address is used only
// with `whatsAppApp`, else its web page's.
std::optional<QUrl> address(SendOption option, const InviteMessage &message, bool whatsAppApp);
// Opens the address of `option` through the desktop; false when there was
// nothing to open or the desktop refused.
bool send(SendOption option, const InviteMessage &message, bool whatsAppApp);

} // namespace InviteSending
