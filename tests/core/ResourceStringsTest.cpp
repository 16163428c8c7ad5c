/*
 * Looks up built-in texts by number and compares them exactly, with their blanks and line breaks;
 * number 1 has to give an empty string.
 */
#include "core/ResourceStrings.h"

#include <gtest/gtest.h>

TEST(LoadResourceString, EntriesOfTheBuiltInTable)
{
    EXPECT_EQ(LoadResourceString(188), QStringLiteral("Undo"));
    EXPECT_EQ(LoadResourceString(189), QStringLiteral("Redo"));
    EXPECT_EQ(LoadResourceString(179), QStringLiteral(" profile will be deleted. ")); // blanks kept
    EXPECT_EQ(LoadResourceString(181), QStringLiteral("The selected profile is Default and cannot be modified.\n"
                                                      " Would you like to make a copy of this profile?"));
    EXPECT_TRUE(LoadResourceString(1).isEmpty());
}
