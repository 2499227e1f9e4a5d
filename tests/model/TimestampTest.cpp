#include "model/Timestamp.h"

#include <gtest/gtest.h>

TEST(Timestamp, FormatsInUtcWithMilliseconds)
{
    const QDateTime date(QDate(2025, 3, 14), QTime(9, 26, 53, 589), Qt::UTC);
    EXPECT_EQ(timestampFormatter().string(date), QStringLiteral("2025-03-14T09:26:53.589Z"));
}
