// Entry of every test executable: the application's folders live in a
// temporary folder of the run, and the runtime starts once for the whole run.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include "Platform/Shell/ShellLog.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/RealGLContext.h"

namespace
{
// The system log stays quiet; suites that read it install their own sink.
void DiscardSystemLog(const char*) {}

class RuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // A death test's child (a new process of this program) works in its
        // parent's folders: it dies before it could remove folders of its own.
        if (const char* inherited = getenv("QUARN_TEST_HOME"))
        {
            setenv("XDG_DATA_HOME", (std::string(inherited) + "/data").c_str(), 1);
            setenv("XDG_CACHE_HOME", (std::string(inherited) + "/cache").c_str(), 1);
            setenv("TEST_TMPDIR", (std::string(inherited) + "/tmp").c_str(), 1);
        }
        else if (char pattern[] = "/tmp/quarn-test-home-XXXXXX"; mkdtemp(pattern))
        {
            m_Home = pattern;
            setenv("QUARN_TEST_HOME", m_Home.c_str(), 1);
            setenv("XDG_DATA_HOME", (m_Home + "/data").c_str(), 1);
            setenv("XDG_CACHE_HOME", (m_Home + "/cache").c_str(), 1);
            // testing::TempDir() is this run's own too: test programs of
            // other checkouts may run beside this one and use the same names.
            const std::string temporary = m_Home + "/tmp";
            if (mkdir(temporary.c_str(), 0700) == 0)
                setenv("TEST_TMPDIR", temporary.c_str(), 1);
        }
        SetShellLogSinkForTests(&DiscardSystemLog);
        // Tests draw on the OpenGL ES factory's device whatever API the
        // shell chose (none, without a display); suites of the choice itself
        // ask the shell again. The factory makes a null device there: the
        // real one needs the shell's display and context.
        SetGfxDeviceRenderingAPIForTests(kRenderingAPIOpenGLES3);
        SetGLESGfxDeviceFactoryForTests(&MakeNullGfxDeviceForTests);
        RuntimeInitialize();
        // The run has started: allocation failures the tests provoke come
        // back as null after their report.
        SetStartingUp(false);
        // Tests that reset the keywords keep those start-up made, whose
        // indices engine code holds.
        KeepGlobalKeywordsOfStartUp();
    }
    void TearDown() override
    {
        RuntimeCleanup();
        if (!m_Home.empty())
            std::filesystem::remove_all(m_Home);
    }

private:
    std::string m_Home;
};
}

// ThreadSanitizer builds: the software OpenGL driver behind the real-context
// tests synchronises its own threads in ways the sanitizer cannot see (it is
// not instrumented); reports from inside it say nothing about this code.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:swrast_dri.so\n"
           "race:libgallium\n";
}

// Entries that run one program with different filters name their reports
// (QUARN_TEST_REPORT), so that side by side they do not write the same file
// of a report folder (GTEST_OUTPUT=xml:<folder>/).
namespace
{
void NameReportAfterEntry()
{
    const char* entry = std::getenv("QUARN_TEST_REPORT");
    const std::string output = ::testing::GTEST_FLAG(output);
    if (!entry || !*entry || output.rfind("xml:", 0) != 0 || output.back() != '/')
        return;
    ::testing::GTEST_FLAG(output) = output + entry + ".xml";
}
}

int main(int argc, char** argv)
{
    NameReportAfterEntry();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);
    ::testing::AddGlobalTestEnvironment(CreateRealGLContextEnvironment());
    InstallGfxContextRuleCheck();
    return RUN_ALL_TESTS();
}
