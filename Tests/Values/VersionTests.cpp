/*
 * Checks that the core version text is not left empty.
 */
#include "Values/Version.h"

#include <gtest/gtest.h>

#include <string>

TEST(Version, IsSet) { EXPECT_FALSE(std::string(mossbridge::coreVersion()).empty()); }
