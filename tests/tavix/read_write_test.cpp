#include "tavix/tavix.h"
#include <gtest/gtest.h>
TEST(Smoke, Init) { EXPECT_TRUE(InitDllData()); }
