/*
 * Checks that a speed entry's text, such as "Each 30 seconds", gives its interval in milliseconds
 * (30 * 1000 = 30000).
 */
#include "monitor/SpeedEntries.h"

#include <gtest/gtest.h>

namespace {

TEST(SpeedEntries, IntervalsFromTheEntriesText) {
    const char* entries[] = {"Each 60 minutes", "Each 30 minutes", "Each 15 minutes", "Each 10 minutes",
                             "Each 5 minutes",  "Each 3 minutes",  "Each 1 minute",   "Each 30 seconds",
                             "Each 10 seconds"};
    const unsigned want[] = {3600000, 1800000, 900000, 600000, 300000, 180000, 60000, 30000, 10000};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(tw::IntervalOfSpeedEntry(i, entries[i]), want[i]) << entries[i];
    // A negative index, or a text without a readable number, gives 0, which none of the valid
    // entries above does.
    EXPECT_EQ(tw::IntervalOfSpeedEntry(-1, "Each 5 minutes"), 0u);
    EXPECT_EQ(tw::IntervalOfSpeedEntry(0, "Each"), 0u);
    EXPECT_EQ(tw::IntervalOfSpeedEntry(0, "Each xx minutes"), 0u);
}

}  // namespace
