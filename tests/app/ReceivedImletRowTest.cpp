/*
 * Compares the texts and the menu of a row for a shared imlet with tables of expected values.
 * received builds the input for a row, a test passes it to the function under test and checks the
 * result whole, so wording and punctuation count. Many cases come in pairs, with and without a
 * person's name, because a missing name changes the grammar and not just one word.
 */
#include "ReceivedImletRow.h"

#include <gtest/gtest.h>

using namespace ReceivedImletRow;

namespace {

// The name is fixed to "Notes", which the expected texts repeat. Whether the imlet takes feedback
// is left unset here; the menu test sets it afterwards.
Input received(State state, std::optional<QString> owner, bool answered, bool reachable, bool running = false)
{
    Input row;
    row.name = QStringLiteral("Notes");
    row.state = state;
    row.owner = std::move(owner);
    row.answeredOnce = answered;
    row.reachable = reachable;
    row.isRunning = running;
    return row;
}

const std::optional<QString> ada = QStringLiteral("Ada");
// An owner with no name on record. It reads as "Someone" before the dot, "They" at the start of a
// sentence and "their" as a possessive, so the texts cannot be made by putting one fixed word
// where the name goes.
const std::optional<QString> gone = std::nullopt;

} // namespace

// For the status line the state counts first, then whether the owner has answered, then whether
// their computer can be reached, and last whether the imlet runs. The help and the fade skip the
// second step: an available imlet that was not answered but is reachable says "waiting for
// approval", yet still offers to open and is not dimmed.
TEST(ReceivedImletRowTest, StatusLineHelpAndFadeFollowTheOwnerAndTheirComputer)
{
    struct Case {
        // Printed with a failed check to tell which case it was, as the loop goes on after a
        // failure.
        const char *catches;
        Input row;
        QString subtitle;
        QString help;
        bool dimmed;
    };
    const Case cases[] = {
        {"running owner named", received(State::available, ada, true, true, true), u"Ada · running"_qs,
         u"Open Notes from Ada's computer"_qs, false},
        {"stopped owner gone", received(State::available, gone, true, true), u"Someone · not running"_qs,
         u"Open Notes from their computer"_qs, false},
        {"offline owner named", received(State::available, ada, true, false, true), u"Ada · can't reach computer"_qs,
         u"Ada's computer may be asleep, on another network, or Imlet is closed there"_qs, true},
        {"offline owner gone, no their's", received(State::available, gone, true, false),
         u"Someone · can't reach computer"_qs,
         u"Their computer may be asleep, on another network, or Imlet is closed there"_qs, true},
        {"never answered wins over online", received(State::available, ada, false, true, true),
         u"Ada · waiting for approval"_qs, u"Open Notes from Ada's computer"_qs, false},
        {"never answered, owner gone", received(State::available, gone, false, false),
         u"Someone · waiting for approval"_qs,
         u"Their computer may be asleep, on another network, or Imlet is closed there"_qs, true},
        {"unshared even when online", received(State::unshared, ada, true, true, true), u"No longer shared"_qs,
         u"No longer shared"_qs, true},
        {"removed by named owner", received(State::ownerRemovedMe, ada, true, true), u"Ada removed you"_qs,
         u"Ada removed you"_qs, true},
        {"removed, owner gone", received(State::ownerRemovedMe, gone, true, false), u"They removed you"_qs,
         u"They removed you"_qs, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(subtitle(c.row), c.subtitle) << c.catches;
        EXPECT_EQ(helpText(c.row), c.help) << c.catches;
        EXPECT_EQ(dimmed(c.row), c.dimmed) << c.catches;
    }
    // The separator is a middle dot between spaces, not a full stop or bullet.
    EXPECT_TRUE(subtitle(cases[0].row).contains(QStringLiteral(" \u00B7 ")));
}

TEST(ReceivedImletRowTest, MenuOffersFeedbackOnlyToAnAvailableImletThatTakesIt)
{
    // An entry with an empty key is a separator and is shown as a dash, so its place in the menu
    // is compared too.
    auto titles = [](const Input &row) {
        QStringList out;
        for (const Item &item : menuItems(row))
            out << (item.key.isEmpty() ? QStringLiteral("—") : item.title);
        return out;
    };
    const QStringList plain{u"Open"_qs, u"Show in My Network"_qs, u"—"_qs, u"Remove from My List"_qs};
    const QStringList withFeedback{u"Open"_qs, u"Send Feedback\u2026"_qs, u"Show in My Network"_qs, u"—"_qs,
                                   u"Remove from My List"_qs};
    struct Case {
        const char *catches;
        State state;
        // A missing answer is a case of its own beside yes and no, and must give the same menu as
        // no.
        std::optional<bool> accepts;
        QStringList expected;
    };
    const Case cases[] = {
        {"accepts feedback", State::available, true, withFeedback},
        {"absent counts as no", State::available, std::nullopt, plain},
        {"declines feedback", State::available, false, plain},
        {"unshared never asks for feedback", State::unshared, true, plain},
        {"removed never asks for feedback", State::ownerRemovedMe, true, plain},
    };
    for (const Case &c : cases) {
        Input row = received(c.state, ada, true, true);
        row.acceptsFeedback = c.accepts;
        EXPECT_EQ(titles(row), c.expected) << c.catches;
    }
    const QList<Item> items = menuItems(received(State::available, ada, true, true));
    // The entry that takes the imlet off the list stands last, after the separator, and has to be
    // marked destructive.
    EXPECT_TRUE(items.last().destructive);
    EXPECT_EQ(items.last().key, QString(removeFromList));
}

// A missing item becomes "This imlet", and a missing person changes the sentence around it: "Ada
// needs to start it" turns into "The owner needs to start it", and "Ada hasn't" into "They
// haven't". The texts for an unreachable computer do not name the item, so it has no effect there.
TEST(ReceivedImletRowTest, LostAccessTextsAreWholeSentencesWithOrWithoutAPerson)
{
    struct Case {
        const char *catches;
        LostReason reason;
        std::optional<QString> person;
        std::optional<QString> item;
        LostAccessText expected;
    };
    const Case cases[] = {
        {"removed, named", LostReason::removed, ada, u"Notes"_qs,
         {u"Ada removed you from their connections"_qs,
          u"Notes is no longer shared with you. If it was a mistake, send Ada your invite to reconnect."_qs}},
        {"removed, nobody, no item", LostReason::removed, gone, std::nullopt,
         {u"They removed you from their connections"_qs,
          u"This imlet is no longer shared with you. If it was a mistake, send them your invite to reconnect."_qs}},
        {"unshared, named", LostReason::unshared, ada, u"Notes"_qs,
         {u"Ada stopped sharing Notes with you"_qs,
          u"You're still connected with Ada. They can share it again from their Imlet."_qs}},
        {"unshared, nobody", LostReason::unshared, gone, u"Notes"_qs,
         {u"They stopped sharing Notes with you"_qs,
          u"You're still connected with them. They can share it again from their Imlet."_qs}},
        {"unreachable, named", LostReason::unreachable, ada, u"Notes"_qs,
         {u"Can't reach Ada's computer"_qs, u"It may be asleep, on another network, or Imlet is closed there."_qs}},
        {"unreachable, no They's", LostReason::unreachable, gone, u"Notes"_qs,
         {u"Can't reach their computer"_qs, u"It may be asleep, on another network, or Imlet is closed there."_qs}},
        {"not running, named", LostReason::notRunning, ada, u"Notes"_qs,
         {u"Notes isn't running"_qs, u"Ada needs to start it."_qs}},
        {"not running, no lower-case them", LostReason::notRunning, gone, std::nullopt,
         {u"This imlet isn't running"_qs, u"The owner needs to start it."_qs}},
        {"waiting, named", LostReason::waiting, ada, u"Notes"_qs,
         {u"You're not connected with Ada yet"_qs, u"Ada hasn't approved you yet. It opens once they have."_qs}},
        {"waiting, no 'with They', no 'them hasn't'", LostReason::waiting, gone, u"Notes"_qs,
         {u"You're not connected yet"_qs, u"They haven't approved you yet. It opens once they have."_qs}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lostAccessText(c.reason, c.person, c.item), c.expected) << c.catches;
}
