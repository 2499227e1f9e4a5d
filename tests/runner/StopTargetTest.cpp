#include "StopTarget.h"

#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------- whom a stop reaches

TEST(StopTargetRules, SignalsAGroupOnlyWhenItIsTheCopysOwn)
{
    using Reach = StopTarget::Reach;
    struct Row {
        const char *what;
        pid_t group;
        QStringList members;
        bool leaderIsAncestor;
        Reach reach;
    };
    const pid_t own = 500;
    const Row rows[] = {
        {"a group of its own", 900, {"npm", "node"}, true, Reach::group},
        {"a group below 2", 1, {"systemd", "node"}, true, Reach::process},
        {"Imlet's own group", own, {"imlet-app", "node"}, true, Reach::process},
        {"an editor's group", 900, {"code", "node"}, true, Reach::processAndDescendants},
        {"an AI tool's group, named in capitals", 900, {"Claude", "node"}, true, Reach::processAndDescendants},
        {"a group with another Imlet in it", 900, {"imlet", "node"}, true, Reach::processAndDescendants},
        {"a group led by a process that did not start the copy", 900, {"bash", "node"}, false,
         Reach::processAndDescendants},
    };
    for (const Row &row : rows)
        EXPECT_EQ(StopTarget::reach(row.group, own, row.members, row.leaderIsAncestor), row.reach) << row.what;
}

TEST(StopTargetRules, DescendantsAreEveryProcessBelow)
{
    const QList<StopTarget::Parentage> table{
        {1, 0}, {10, 1}, {11, 10}, {12, 11}, {13, 10}, {20, 1}, {21, 20},
    };
    EXPECT_EQ(StopTarget::descendants(10, table), (QList<pid_t>{11, 13, 12}));
    EXPECT_TRUE(StopTarget::descendants(12, table).isEmpty());
    // A table read while processes come and go can hold a loop.
    EXPECT_EQ(StopTarget::descendants(30, {{30, 31}, {31, 30}}), (QList<pid_t>{31}));
}

}
