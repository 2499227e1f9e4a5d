/*
 * Turns a received imlet into plain row values and derives the texts, the dimming and the menu
 * from them. input does the copying once; the other row functions depend on nothing but the Input
 * they are given, so equal inputs give equal rows. The state is weighed first, then whether the
 * owner ever answered, then reachability, and last whether the imlet runs. lostAccessText stands
 * apart and words the failure to open one.
 */
#include "ReceivedImletRow.h"

#include "SharingValues.h"

#include <QVariantMap>

namespace ReceivedImletRow {

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

} // namespace

Input input(const ReceivedImlet &item, const std::optional<Connection> &owner, bool reachable)
{
    Input row;
    row.name = item.info.name;
    // The record's state is mapped case by case, so the row's own enum doesn't depend on the order
    // or numbering of the record's.
    switch (item.state) {
    case ReceivedImlet::State::available:
        row.state = State::available;
        break;
    case ReceivedImlet::State::unshared:
        row.state = State::unshared;
        break;
    case ReceivedImlet::State::ownerRemovedMe:
        row.state = State::ownerRemovedMe;
        break;
    }
    // Having been checked at all is what counts here, not how long ago.
    row.answeredOnce = item.lastChecked.has_value();
    row.isRunning = item.info.isRunning;
    row.acceptsFeedback = item.info.acceptsFeedback;
    if (owner)
        row.owner = owner->name;
    row.reachable = reachable;
    row.info = SharingValues::info(item.info);
    return row;
}

QString statusText(bool reachable, bool isRunning)
{
    // An unreachable computer hides the last reported running state, which may be out of date:
    // reachable false with isRunning true still gives "Can't reach computer".
    if (!reachable)
        return QStringLiteral("Can't reach computer");
    return isRunning ? QStringLiteral("Running") : QStringLiteral("Not running");
}

QString subtitle(const Input &row)
{
    // An imlet that is unshared, or whose owner removed the user, says so whatever the
    // reachability and running values hold.
    switch (row.state) {
    case State::unshared:
        return QStringLiteral("No longer shared");
    case State::ownerRemovedMe:
        return row.owner.value_or(QStringLiteral("They")) + QStringLiteral(" removed you");
    case State::available:
        break;
    }
    const QString owner = row.owner.value_or(QStringLiteral("Someone"));
    // Tested before the status, so an owner who has never answered reads as waiting for approval
    // even while their computer is unreachable.
    if (!row.answeredOnce)
        return owner + separator + QStringLiteral("waiting for approval");
    // The status follows the owner's name and a dot, so its capital is dropped: an unknown owner's
    // reachable but stopped imlet gives "Someone · not running".
    return owner + separator + lowercasedFirstLetter(statusText(row.reachable, row.isRunning));
}

QString helpText(const Input &row)
{
    // A lost imlet has no computer worth explaining, so the help repeats the subtitle.
    if (row.state != State::available)
        return subtitle(row);
    if (row.reachable) {
        const QString whose = row.owner ? *row.owner + QStringLiteral("'s computer") : QStringLiteral("their computer");
        return QStringLiteral("Open ") + row.name + QStringLiteral(" from ") + whose;
    }
    const QString whose = row.owner ? *row.owner + QStringLiteral("'s computer") : QStringLiteral("Their computer");
    return whose + QStringLiteral(" may be asleep, on another network, or Imlet is closed there");
}

bool dimmed(const Input &row)
{
    return !(row.reachable && row.state == State::available);
}

QList<Item> menuItems(const Input &row)
{
    QList<Item> items{{QString(open), QStringLiteral("Open")}};
    // Feedback needs both an explicit yes from the owner and a share that still stands.
    // Reachability plays no part, so the item stays while the owner is offline.
    if (row.acceptsFeedback.value_or(false) && row.state == State::available)
        items.append(Item{QString(sendFeedback), QStringLiteral("Send Feedback\u2026")});
    items.append(Item{QString(showInNetwork), QStringLiteral("Show in My Network")});
    // A default Item has an empty key, which is how menuItemsForQml recognizes a separator. Every
    // real item therefore needs a key. With feedback the list holds five entries, this one
    // included, and without it four.
    items.append(Item{});
    items.append(Item{QString(removeFromList), QStringLiteral("Remove from My List"), true});
    return items;
}

QVariantList menuItemsForQml(const Input &row)
{
    QVariantList list;
    for (const Item &item : menuItems(row)) {
        list.append(QVariantMap{{QStringLiteral("key"), item.key},
                                {QStringLiteral("title"), item.title},
                                {QStringLiteral("destructive"), item.destructive},
                                {QStringLiteral("separator"), item.key.isEmpty()}});
    }
    return list;
}

LostAccessText lostAccessText(LostReason reason, const std::optional<QString> &person,
                              const std::optional<QString> &item)
{
    const QString imlet = item.value_or(QStringLiteral("This imlet"));
    switch (reason) {
    // A missing person becomes "They" where the sentence starts and "them" inside it, so both
    // forms must be kept in step with the wording around them.
    case LostReason::removed:
        return {person.value_or(QStringLiteral("They")) + QStringLiteral(" removed you from their connections"),
                imlet + QStringLiteral(" is no longer shared with you. If it was a mistake, send ")
                    + person.value_or(QStringLiteral("them")) + QStringLiteral(" your invite to reconnect.")};
    case LostReason::unshared:
        return {person.value_or(QStringLiteral("They")) + QStringLiteral(" stopped sharing ") + imlet
                    + QStringLiteral(" with you"),
                QStringLiteral("You're still connected with ") + person.value_or(QStringLiteral("them"))
                    + QStringLiteral(". They can share it again from their Imlet.")};
    // This text names no imlet: the trouble lies with the computer, so item goes unused, as it
    // does for waiting.
    case LostReason::unreachable:
        return {person ? QStringLiteral("Can't reach ") + *person + QStringLiteral("'s computer")
                       : QStringLiteral("Can't reach their computer"),
                QStringLiteral("It may be asleep, on another network, or Imlet is closed there.")};
    case LostReason::notRunning:
        return {imlet + QStringLiteral(" isn't running"),
                person ? *person + QStringLiteral(" needs to start it.") : QStringLiteral("The owner needs to start it.")};
    case LostReason::waiting:
        // Title and message choose their wording separately, but both test person, so they agree
        // on whether a name is shown.
        return {person ? QStringLiteral("You're not connected with ") + *person + QStringLiteral(" yet")
                       : QStringLiteral("You're not connected yet"),
                (person ? *person + QStringLiteral(" hasn't approved you yet.")
                        : QStringLiteral("They haven't approved you yet."))
                    + QStringLiteral(" It opens once they have.")};
    }
    return {};
}

} // namespace ReceivedImletRow
