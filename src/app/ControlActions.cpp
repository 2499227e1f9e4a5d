#include "ControlActions.h"

#include "Clipboard.h"
#include "DesktopOpener.h"
#include "XdgPaths.h"

void ControlActions::copy(const QString &text)
{
    Clipboard::shared().setPlainText(text);
}

void ControlActions::reveal(const QString &path)
{
    DesktopOpener::shared().revealFile(XdgPaths::expandTilde(path));
}

void ControlActions::sendLink(const QString &link)
{
    DesktopOpener::shared().openUrl(mailDraft(link));
}

QUrl ControlActions::mailDraft(const QString &link)
{
    // Everything but the unreserved characters is encoded, so a "&" or "#"
    // of the link cannot end the body or start another header.
    return QUrl::fromEncoded("mailto:?body=" + QUrl::toPercentEncoding(link), QUrl::StrictMode);
}
