// The loaded shared objects: real files in the loader's order, never the
// test program itself.
#include <gtest/gtest.h>
#include <climits>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include "PlatformDependent/iPhonePlayer/LoadedImages.h"

namespace
{
TEST(LoadedImages, EveryLoadedLibraryButTheExecutable)
{
    char executable[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);
    Dl_info library{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&GetLoadedImagePaths), &library), 0);

    const dynamic_array<core::string> paths = GetLoadedImagePaths();
    ASSERT_FALSE(paths.empty());
    bool engineLibrarySeen = false;
    for (const core::string& path : paths)
    {
        EXPECT_EQ(path.c_str()[0], '/') << path.c_str();
        EXPECT_NE(std::string(path.c_str()), executable);
        engineLibrarySeen = engineLibrarySeen || path == library.dli_fname;
    }
    EXPECT_TRUE(engineLibrarySeen) << library.dli_fname;
}
} // namespace
