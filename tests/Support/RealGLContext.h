#pragma once
// One real OpenGL ES 3 context per test executable: EGL's surfaceless
// platform on Mesa's software rasteriser, made on first use and released
// when the run ends. Where no GL driver exists the GL tests skip with one
// message naming the packages to install.
//
//     TEST(Foo, DrawsOnTheDriver)
//     {
//         QUARN_REQUIRE_REAL_GL();   // the context is current from here on
//         ...
//     }
#include <string>

namespace testing
{
class Environment;
}

// Null until the first test asks; the environment to register with the run.
testing::Environment* CreateRealGLContextEnvironment();
// Makes the context current; false, with the reason, when there is none.
bool AcquireRealGLContext(std::string* reason);

#define QUARN_REQUIRE_REAL_GL()                          \
    do                                                   \
    {                                                    \
        std::string realGLReason;                        \
        if (!AcquireRealGLContext(&realGLReason))        \
            GTEST_SKIP() << realGLReason;                \
    } while (false)
