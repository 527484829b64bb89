// Entry of every test executable: the runtime starts once for the whole run.
#include <gtest/gtest.h>
#include "Runtime/Misc/RuntimeInitialize.h"

namespace
{
class RuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { RuntimeInitialize(); }
    void TearDown() override { RuntimeCleanup(); }
};
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);
    return RUN_ALL_TESTS();
}
