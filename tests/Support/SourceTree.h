#pragma once
// The source folder of the build the test program belongs to, read from the
// build folder's cache beside the program; empty when there is none.
#include <filesystem>

std::filesystem::path SourceFolder();
