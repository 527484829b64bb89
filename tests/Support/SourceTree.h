#pragma once
// The source folder of the build the test program belongs to, read from the
// build folder's cache beside the program (or one folder up, where the
// benchmark programs are); empty when there is none.
#include <filesystem>

std::filesystem::path SourceFolder();
