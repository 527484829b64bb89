// The built-in shaders graphics start-up keeps, and the per-frame re-check
// of shaders whose passes turned out unusable.
#include <gtest/gtest.h>
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/Support/LogCapture.h"

TEST_F(ShaderObjectsTest, TheErrorShaderIsKeptFromItsLoadUntilTheDefaultsAreCleanedUp)
{
    EXPECT_EQ(GetErrorShader(), nullptr) << "asking does not load";
    Shader* loaded = LoadErrorShader();
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "Internal-ErrorShader.shader");
    EXPECT_EQ(loaded->GetPassCount(), 1);
    EXPECT_EQ(GetErrorShader(), loaded);
    EXPECT_EQ(LoadErrorShader(), loaded) << "loaded once";
    CleanupShaderDefaults();
    EXPECT_EQ(GetErrorShader(), nullptr);
}

TEST_F(ShaderObjectsTest, AClearShaderMissingFromTheBuiltinsIsNullWithTheResourceError)
{
    // The capture starts before the request, since the error is logged while the missing resource
    // is being looked up.
    ScopedLogCapture log;
    EXPECT_EQ(GetClearShader(), nullptr);
    EXPECT_EQ(log.CountContaining("Internal-Clear.shader"), 1u);
    CleanupShaderDefaults();
}

TEST_F(ShaderObjectsTest, ProcessingTheRechecksEmptiesTheQueueOnceForLiveAndGoneShaders)
{
    // The queue outlives a single test, so it is emptied first to keep entries from elsewhere out
    // of the result.
    ClearQueuedShaderRechecks();
    Shader* live = CreateRuntimeShader("Rechecked", 2);
    QueueShaderRecheck(live->GetInstanceID());
    // The second request repeats an id already waiting. The next two ids, 987654 and 0, belong to
    // no live shader, and processing must drop them without stopping.
    QueueShaderRecheck(live->GetInstanceID());
    QueueShaderRecheck(987654);
    QueueShaderRecheck(0);
    ProcessShaderRechecks();
    EXPECT_TRUE(GetQueuedShaderRechecks().empty());
    EXPECT_EQ(live->GetPassCount(), 2) << "a shader that still draws keeps its passes";
    // Running again on an empty queue must change nothing and put nothing back.
    ProcessShaderRechecks();
    EXPECT_TRUE(GetQueuedShaderRechecks().empty());
}
