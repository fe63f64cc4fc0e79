#include <gtest/gtest.h>

#include <cstdlib>

// Every test program runs in one fixed zone and locale, so that nothing
// depends on the machine it runs on.
int main(int argc, char** argv) {
    setenv("TZ", "America/Los_Angeles", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
