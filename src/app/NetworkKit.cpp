/*
 * Turns names, connections and projects into short texts and maps of plain values for QML to draw.
 * Nothing is kept between calls: the results come from the arguments, except that the QML form of
 * status reads the current time and hands over to the form that takes one. Icons go through two
 * steps: stackIcons builds one map per project, and iconStack later cuts such a list to a fixed
 * length and sums up the rest.
 */
#include "NetworkKit.h"

#include "RelativeTime.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

constexpr int shownIcons = 4;

QString firstCharacter(const QString &word)
{
    // Cuts at a grapheme boundary, so an accented letter or an emoji made of several code units
    // stays whole. The finder answers -1 when there is no further boundary, and the length then
    // falls back to 1.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    return word.left(end > 0 ? end : 1);
}

const QString offlineTip()
{
    return QStringLiteral("Their computer may be asleep, on another network, or Imlet is closed there");
}

} // namespace

NetworkKit::NetworkKit(QObject *parent)
    : QObject(parent)
{
}

QString NetworkKit::initials(const QString &name)
{
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString letters;
    // "ada  king lovelace" gives "AK": the double space makes no empty word, and the third word is
    // not reached.
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        letters += firstCharacter(words[i]).toUpper();
    return letters.isEmpty() ? QStringLiteral("?") : letters;
}

QVariantMap NetworkKit::status(const Connection &person, bool isOnline, const QDateTime &now)
{
    QString text;
    QString tip;
    QString dot;
    bool secondary = false;
    // isOnline matters only for a connected person. The other states ignore it and leave the tip
    // empty.
    switch (person.state) {
    case Connection::State::connected:
        if (isOnline) {
            text = QStringLiteral("Online");
            tip = QStringLiteral("Imlet reached their computer just now");
            dot = QStringLiteral("live");
        } else {
            text = person.lastSeen ? QStringLiteral("Last seen ") + relativeTimeText(*person.lastSeen, now)
                                   : QStringLiteral("Not seen yet");
            tip = offlineTip();
            dot = QStringLiteral("idle");
        }
        break;
    case Connection::State::needsMyApproval:
        text = QStringLiteral("Needs your OK");
        dot = QStringLiteral("busy");
        break;
    case Connection::State::removedByThem:
        text = QStringLiteral("Removed you");
        secondary = true;
        break;
    case Connection::State::waiting:
        text = QStringLiteral("Waiting");
        dot = QStringLiteral("busy");
        break;
    }
    return {{QStringLiteral("text"), text},
            {QStringLiteral("tip"), tip},
            {QStringLiteral("dot"), dot},
            {QStringLiteral("secondary"), secondary}};
}

QVariantMap NetworkKit::status(const QVariantMap &person, bool isOnline)
{
    Connection connection;
    // A state text that connectionState does not know is shown as waiting.
    connection.state = connectionState(person.value(QStringLiteral("state")).toString()).value_or(Connection::State::waiting);
    const QVariant lastSeen = person.value(QStringLiteral("lastSeen"));
    // An absent date must leave the optional empty, or status would word an invalid date instead
    // of saying "Not seen yet".
    if (lastSeen.isValid())
        connection.lastSeen = lastSeen.toDateTime();
    return status(connection, isOnline, QDateTime::currentDateTimeUtc());
}

QVariantMap NetworkKit::stackIcon(const ProjectRecord &record, const QString &help)
{
    return {{QStringLiteral("iconPath"), record.iconPath.value_or(QString())},
            {QStringLiteral("initial"), record.initial()},
            {QStringLiteral("hue"), record.hue()},
            {QStringLiteral("name"), record.name},
            {QStringLiteral("help"), help}};
}

QVariantList NetworkKit::stackIcons(const QList<ProjectRecord> &records,
                                    const std::function<QString(const ProjectRecord &)> &help)
{
    QVariantList icons;
    for (const ProjectRecord &record : records)
        icons.append(stackIcon(record, help(record)));
    return icons;
}

QVariantMap NetworkKit::iconStack(const QVariantList &icons)
{
    QStringList left;
    // With six icons, indexes 4 and 5 land here, giving "+2" and their two names. With four or
    // fewer the loop does not run and both texts stay empty.
    for (qsizetype i = shownIcons; i < icons.size(); ++i)
        left << icons[i].toMap().value(QStringLiteral("name")).toString();
    return {{QStringLiteral("icons"), icons.mid(0, shownIcons)},
            {QStringLiteral("more"), left.isEmpty() ? QString() : QStringLiteral("+%1").arg(left.size())},
            {QStringLiteral("moreHelp"), left.join(QStringLiteral(", "))}};
}
