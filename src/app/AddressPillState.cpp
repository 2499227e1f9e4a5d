/*
 * Holds what an address pill shows, copies and shares, and swaps in "Copied" with a checkmark for
 * a while after a copy. copy() raises the copied flag and has the scheduler lower it after
 * copiedFor; the shown title and symbol follow that flag. Menu entries carry action strings, which
 * trigger() maps back to copy() and share().
 */
#include "AddressPillState.h"

#include "ControlActions.h"

#include <QPointer>
#include <QTimer>
#include <QVariantMap>

// The default scheduler gives the timer this object as its context, so a pending call is dropped
// when the pill is destroyed.
AddressPillState::AddressPillState(QObject *parent)
    : QObject(parent)
    , m_scheduler([this](std::chrono::milliseconds delay, std::function<void()> then) {
        QTimer::singleShot(delay, this, std::move(then));
    })
{
}

template<typename T>
void AddressPillState::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void AddressPillState::setTitle(const QString &title)
{
    assign(m_title, title);
    // shownTitle() is computed from the title as well as the copied flag, so a new title has to
    // announce itself through this signal too.
    emit copiedChanged();
}

void AddressPillState::setSystemImage(const QString &symbol)
{
    assign(m_systemImage, symbol);
    emit copiedChanged();
}

void AddressPillState::setCopyText(const QString &text)
{
    assign(m_copyText, text);
}

void AddressPillState::setCopyMenuTitle(const QString &title)
{
    assign(m_copyMenuTitle, title);
}

void AddressPillState::setSharedItem(const QString &link)
{
    assign(m_sharedItem, link);
}

QString AddressPillState::shownTitle() const
{
    return m_copied ? QStringLiteral("Copied") : m_title;
}

QString AddressPillState::shownSymbol() const
{
    return m_copied ? QStringLiteral("checkmark") : m_systemImage;
}

QVariantList AddressPillState::menuItems() const
{
    QVariantList items{QVariantMap{
        {QStringLiteral("title"), m_copyMenuTitle},
        {QStringLiteral("symbol"), QStringLiteral("doc.on.doc")},
        {QStringLiteral("action"), QStringLiteral("copy")},
    }};
    // Without a link the menu holds the copy entry alone; share() tests the same condition, since
    // it can be called without the menu.
    if (!m_sharedItem.isEmpty())
        items << QVariantMap{
            {QStringLiteral("title"), QStringLiteral("Send Link…")},
            {QStringLiteral("symbol"), QStringLiteral("square.and.arrow.up")},
            {QStringLiteral("action"), QStringLiteral("share")},
        };
    return items;
}

void AddressPillState::copy()
{
    ControlActions::copy(m_copyText);
    setCopied(true);
    // A scheduler set from outside may outlive the pill, so the callback checks its own guarded
    // pointer.
    m_scheduler(copiedFor, [self = QPointer(this)] {
        if (self)
            self->setCopied(false);
    });
}

void AddressPillState::share()
{
    if (!m_sharedItem.isEmpty())
        ControlActions::sendLink(m_sharedItem);
}

void AddressPillState::trigger(const QString &action)
{
    // An unknown action does nothing.
    if (action == QLatin1String("copy"))
        copy();
    else if (action == QLatin1String("share"))
        share();
}

void AddressPillState::setScheduler(Scheduler scheduler)
{
    m_scheduler = std::move(scheduler);
}

void AddressPillState::setCopied(bool copied)
{
    if (m_copied == copied)
        return;
    m_copied = copied;
    emit copiedChanged();
}
