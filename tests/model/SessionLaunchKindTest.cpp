/*
 * Pins the order of the launch kinds and the exact raw texts that convert to and from them.
 */
#include "SessionLaunchKind.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

TEST(SessionLaunchKind, CasesInOrderWithTheirRawValues)
{
    // Stops the test here if the size is wrong, since the next lines index both elements.
    ASSERT_EQ(std::size(allSessionLaunchKinds), 2u);
    EXPECT_EQ(allSessionLaunchKinds[0], SessionLaunchKind::url);
    EXPECT_EQ(allSessionLaunchKinds[1], SessionLaunchKind::command);
    EXPECT_EQ(rawValue(SessionLaunchKind::url), QStringLiteral("url"));
    EXPECT_EQ(rawValue(SessionLaunchKind::command), QStringLiteral("command"));
    EXPECT_EQ(sessionLaunchKindFromRaw(QStringLiteral("url")), SessionLaunchKind::url);
    EXPECT_EQ(sessionLaunchKindFromRaw(QStringLiteral("command")), SessionLaunchKind::command);
    // Matching is case-sensitive, and unknown or empty text gives no value.
    for (const char *raw : {"URL", "file", "folder", ""})
        EXPECT_FALSE(sessionLaunchKindFromRaw(QString::fromUtf8(raw))) << raw;
}

}
