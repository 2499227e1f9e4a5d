/*
 * Pins what LaunchAction::none() returns, its kind none and its empty target.
 */
#include "LaunchAction.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchAction, NoneHasKindNoneAndAnEmptyTarget)
{
    EXPECT_EQ(LaunchAction::none().kind, LaunchKind::none);
    EXPECT_TRUE(LaunchAction::none().target.isEmpty());
}

}
