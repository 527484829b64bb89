#include "tests/Support/SourceTree.h"
#include <fstream>
#include <string>

std::filesystem::path SourceFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string prefix = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (const std::filesystem::path& folder : {program.parent_path(), program.parent_path().parent_path()})
    {
        std::ifstream cache(folder / "CMakeCache.txt");
        for (std::string line; std::getline(cache, line);)
            if (line.compare(0, prefix.size(), prefix) == 0)
                return line.substr(prefix.size());
    }
    return {};
}
