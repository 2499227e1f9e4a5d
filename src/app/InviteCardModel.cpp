/*
 * Drives the invite card of the share sheet: its texts follow the project's latest ticket, read
 * afresh from the sheet's center on each call, so no copy of it can go stale here. Copying and
 * sending both go through makeLink(), which asks the center for a link and hands its address on
 * once it arrives. The single changed signal covers every text and state, and it also passes on
 * the sheet's own changes.
 */
#include "InviteCardModel.h"

#include "Clipboard.h"
#include "DesktopOpener.h"
#include "InviteCardSending.h"
#include "InviteMessage.h"
#include "ProfileStore.h"
#include "QtWatchTimer.h"
#include "ShareSheetModel.h"
#include "SharingCenter.h"


InviteCardModel::InviteCardModel(QObject *parent)
    : QObject(parent)
{
}

void InviteCardModel::setSheet(ShareSheetModel *sheet)
{
    if (m_sheet == sheet)
        return;
    // Without this, the former sheet would keep announcing changes on a card that no longer shows
    // it.
    QObject::disconnect(m_watch);
    m_sheet = sheet;
    if (sheet)
        m_watch = QObject::connect(sheet, &ShareSheetModel::changed, this, &InviteCardModel::changed);
    emit changed();
}

std::optional<PairingTicket> InviteCardModel::ticket() const
{
    if (!m_sheet || !m_sheet->center() || m_sheet->project().isNull())
        return std::nullopt;
    return m_sheet->center()->connections()->latestTicket(m_sheet->project());
}

QString InviteCardModel::title() const
{
    if (hasTicket())
        return QStringLiteral("Invite link ready");
    return m_sheet && !m_sheet->people().isEmpty() ? QStringLiteral("Invite new people") : QStringLiteral("Invite people");
}

QString InviteCardModel::expiryText() const
{
    const std::optional<PairingTicket> live = ticket();
    if (!live)
        return QStringLiteral("You approve each person. Link expires in 7 days.");
    // The count comes from the ticket and the card's own clock, so 1 gives "1 day" and 3 gives "3
    // days". The fixed 7 days above stand only while there is no ticket.
    const int days = live->daysLeft(now());
    const QString left = days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days);
    return QStringLiteral("You approve each person. Link expires in ") + left + QLatin1Char('.');
}

QString InviteCardModel::linkText() const
{
    const std::optional<PairingTicket> live = ticket();
    if (!live || !live->link)
        return {};
    QString shown = live->link->url;
    // Shortens a local copy for display; the copied and sent address keeps its scheme.
    return shown.remove(QStringLiteral("https://"));
}

QString InviteCardModel::copyText() const
{
    return hasTicket() ? QStringLiteral("Copy Link") : QStringLiteral("Copy Invite Link");
}

bool InviteCardModel::copyProminent() const
{
    // Steps back as soon as a ticket exists or somebody waits for approval, so the button does not
    // compete with the requests.
    return !hasTicket() && m_sheet && m_sheet->requests().isEmpty();
}

QString InviteCardModel::revokeHelp() const
{
    return QStringLiteral("Stops the link. People you've approved keep their access.");
}

QString InviteCardModel::noteText() const
{
    const std::optional<PairingTicket> live = ticket();
    // The promise of encryption appears only for a link that carries an id; a ticket with a link
    // but no id shows no note.
    if (!live || !live->link || !live->link->id)
        return {};
    return QStringLiteral("Encrypted on your computer. We can't read it.");
}

bool InviteCardModel::controlsEnabled() const
{
    return !m_creating && m_sheet && m_sheet->center() && !m_sheet->center()->isPaused();
}

QVariantList InviteCardModel::sendOptions() const
{
    QVariantList options;
    for (const SendMenuEntry &entry : InviteSending::menu()) {
        // A divider is an entry of its own ahead of the option, so the list can be longer than the
        // menu it is made from.
        if (entry.separatorBefore)
            options.append(QVariantMap{{QStringLiteral("divider"), true}});
        options.append(QVariantMap{{QStringLiteral("key"), InviteSending::key(entry.option)},
                                   {QStringLiteral("title"), InviteSending::title(entry.option)},
                                   {QStringLiteral("symbol"), InviteSending::symbol(entry.option)},
                                   {QStringLiteral("divider"), false}});
    }
    return options;
}

void InviteCardModel::makeLink(std::function<void(const QString &url)> then)
{
    // One link at a time: a press while one is being made is dropped.
    if (m_creating || !m_sheet || !m_sheet->center() || m_sheet->project().isNull())
        return;
    // Set before the center is called, so the flag already holds if the answer comes back during
    // the call; set afterwards, it would stay on and block later presses.
    m_creating = true;
    emit changed();
    const QPointer<InviteCardModel> self(this);
    m_sheet->center()->createInviteLink(m_sheet->project(), [self, then = std::move(then)](std::optional<PairingTicket> made) {
        if (!self)
            return;
        // Cleared whether or not a link was made, so a failure enables the controls again. In that
        // case the continuation is not run, and nothing is copied or sent.
        self->m_creating = false;
        emit self->changed();
        if (made && made->link)
            then(made->link->url);
    });
}

void InviteCardModel::copyLink()
{
    // The bare this is sound because makeLink() runs the continuation only after checking that the
    // card still exists.
    makeLink([this](const QString &url) { copy(url); });
}

void InviteCardModel::copy(const QString &text)
{
    Clipboard::shared().setPlainText(text);
    m_copied = true;
    emit changed();
    // Each copy ends "Copied" on its own time, whatever came since.
    if (!m_timers)
        m_timers = QtWatchTimer::maker();
    std::unique_ptr<WatchTimer> timer = m_timers();
    timer->setCallback([this] {
        m_copied = false;
        emit changed();
    });
    timer->start(copiedTime, false);
    // The list keeps the timer alive past this function; as a local it would be destroyed here and
    // "Copied" would never end.
    m_copiedTimers.push_back(std::move(timer));
}

void InviteCardModel::send(const QString &key)
{
    const std::optional<SendOption> option = InviteSending::fromKey(key);
    if (!option)
        return;
    makeLink([this, option](const QString &url) {
        // Checked again because the link arrives later, and the sheet or its center may have gone
        // in the meantime.
        if (!m_sheet || !m_sheet->center())
            return;
        const InviteMessage message{m_sheet->center()->profile().name(), m_sheet->projectName(), url};
        if (*option == SendOption::more) {
            // This option sends nothing itself: the text and subject are kept for copyMoreText()
            // and mailMoreText(), and moreRequested comes last so that its receivers find both
            // filled in.
            m_moreText = message.text();
            m_moreSubject = message.subject();
            emit changed();
            emit moreRequested();
            return;
        }
        // The desktop is asked about the app only when this option was chosen, since the
        // right-hand side is not evaluated for the others.
        InviteSending::send(*option, message, *option == SendOption::whatsApp && whatsAppApp());
    });
}

void InviteCardModel::revoke()
{
    if (!m_sheet || !m_sheet->center() || m_sheet->project().isNull())
        return;
    m_sheet->center()->endTickets(m_sheet->project());
    // Takes "Copied" away at once instead of waiting for its timer, as the copied link has just
    // been ended.
    m_copied = false;
    emit changed();
}

void InviteCardModel::copyMoreText()
{
    if (!m_moreText.isEmpty())
        Clipboard::shared().setPlainText(m_moreText);
}

void InviteCardModel::mailMoreText()
{
    if (m_moreText.isEmpty())
        return;
    if (const std::optional<QUrl> url = InviteSending::mailURL(m_moreSubject, m_moreText))
        DesktopOpener::shared().openUrl(*url);
}

void InviteCardModel::closeMore()
{
    // An empty text stands for closed, so closing twice emits no second change.
    if (m_moreText.isEmpty())
        return;
    m_moreText.clear();
    m_moreSubject.clear();
    emit changed();
}

bool InviteCardModel::whatsAppApp()
{
    // Asked of the desktop once, so the sheet's sends agree with each other.
    if (!m_whatsAppApp)
        m_whatsAppApp = InviteSending::hasWhatsAppApp();
    return *m_whatsAppApp;
}

QDateTime InviteCardModel::now() const
{
    // A clock set in m_now takes the place of the system time, which fixes the days left in
    // expiryText().
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}
