#include "ChatLinkSheetState.h"

#include "UuidText.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

const QString kClaudeHost = QStringLiteral("claude.ai");

// The locale's month and day without weekday or year, taken from its long
// date form, with the month abbreviated: "MMM d" in US English, "d. MMM" in
// German. Qt has no pattern generator for a skeleton; the span from the
// first to the last of the month and day fields of the long form keeps the
// locale's order and the marks between them.
QString monthDayFormat(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression field(QStringLiteral("'[^']*'|M+|d+|[A-Za-z]+"));
    qsizetype begin = -1;
    qsizetype end = -1;
    for (auto it = field.globalMatch(format); it.hasNext();) {
        const auto m = it.next();
        const QString token = m.captured();
        const bool month = token.startsWith(QLatin1Char('M'));
        const bool day = token.startsWith(QLatin1Char('d')) && token.size() <= 2;
        if (!month && !day)
            continue;
        if (begin < 0)
            begin = m.capturedStart();
        end = m.capturedEnd();
    }
    if (begin < 0)
        return QStringLiteral("MMM d");
    QString span = format.mid(begin, end - begin);
    span.replace(QRegularExpression(QStringLiteral("M{3,}")), QStringLiteral("MMM"));
    return span;
}

}

QString sessionDateLabel(const QDateTime &date, const QDateTime &now, const QLocale &locale)
{
    const QDateTime local = date.toTimeZone(now.timeZone());
    const QString time = locale.toString(local.time(), QLocale::ShortFormat);
    const QDate today = now.date();
    if (local.date() == today)
        return QStringLiteral("Today, ") + time;
    if (local.date() == today.addDays(-1))
        return QStringLiteral("Yesterday, ") + time;
    return locale.toString(local, monthDayFormat(locale) + QStringLiteral(", ") +
                                      locale.timeFormat(QLocale::ShortFormat));
}

ChatLinkSheetState::ChatLinkSheetState(QObject *parent) : QObject(parent) {}

void ChatLinkSheetState::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    // The name in the explanation follows a rename made elsewhere.
    if (m_store)
        connect(m_store, &RegistryStore::projectsChanged, this, &ChatLinkSheetState::projectChanged);
    emit storeChanged();
    emit projectChanged();
}

void ChatLinkSheetState::setProjectID(const QString &id)
{
    if (m_projectID == id)
        return;
    m_projectID = id;
    emit projectChanged();
}

std::optional<ProjectRecord> ChatLinkSheetState::project() const
{
    const auto id = parseUuid(m_projectID);
    if (!m_store || !id)
        return std::nullopt;
    return m_store->record(*id);
}

QString ChatLinkSheetState::projectName() const
{
    const auto r = project();
    return r ? r->name : QString();
}

void ChatLinkSheetState::setLink(const QString &link)
{
    if (m_link == link)
        return;
    m_link = link;
    emit linkChanged();
}

void ChatLinkSheetState::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

void ChatLinkSheetState::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

bool ChatLinkSheetState::canAdd() const
{
    for (const QChar c : m_link) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return true;
    }
    return false;
}

QString ChatLinkSheetState::explanation() const
{
    return QStringLiteral("A ") + kClaudeHost + QStringLiteral(" or ChatGPT conversation that worked on ") +
           projectName() + QStringLiteral(".");
}

QString ChatLinkSheetState::linkPlaceholder()
{
    return QStringLiteral("https://") + kClaudeHost + QStringLiteral("/chat/…");
}

bool ChatLinkSheetState::add()
{
    if (!canAdd() || !m_store)
        return false;
    const auto r = project();
    if (!r)
        return true; // the imlet is gone; nothing is left to attach to
    if (const auto error = m_store->addChatLink(m_link, m_title, *r)) {
        setError(RegistryStore::description(*error));
        return false;
    }
    return true;
}
