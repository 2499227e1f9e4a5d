/*
 * Holds the reach enumeration to a table of raw values and wordings, in declaration order, and
 * checks that raw values convert back.
 */
#include "SharedReach.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

TEST(SharedReach, CasesInOrderWithRawValueAndLabels)
{
    struct Row {
        SharedReach reach;
        const char *raw;
        const char *label;
        // The label states what the shared item does, while this text words the same reach as
        // something to be allowed.
        const char *permission;
    };
    const Row rows[] = {
        {SharedReach::apiKey, "api-key", "Uses your API key", "Use your API key"},
        {SharedReach::otherFiles, "other-files", "Opens files outside its folder", "Open files outside its folder"},
        {SharedReach::changesData, "changes-data", "Changes or deletes data", "Change or delete data"},
        {SharedReach::personalData, "personal-data", "Holds personal data", "Show personal data"},
    };
    // A new reach without a row fails here, before the loop could index past either array.
    ASSERT_EQ(std::size(allSharedReaches), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(allSharedReaches[i], row.reach);
        EXPECT_EQ(rawValue(row.reach), QString::fromUtf8(row.raw));
        EXPECT_EQ(label(row.reach), QString::fromUtf8(row.label));
        EXPECT_EQ(permissionLabel(row.reach), QString::fromUtf8(row.permission));
        EXPECT_EQ(sharedReachFromRaw(QString::fromUtf8(row.raw)), row.reach);
    }
    // Only the lower-case hyphenated form is read; camel case, capitals and underscores are
    // refused.
    for (const char *raw : {"apiKey", "API-KEY", "api_key", ""})
        EXPECT_FALSE(sharedReachFromRaw(QString::fromUtf8(raw))) << raw;
}

}
