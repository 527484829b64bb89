#pragma once
// "boot.config": one "key=value" line per value, in the order given.
#include <string>
#include <utility>
#include <vector>

using BootConfigEntries = std::vector<std::pair<std::string, std::string>>;

// False with a message for a key or value that the boot-config parser would
// read back differently: an empty key, "=" or a line end in a key, a line
// end in a value, white space at either end of either.
bool FormatBootConfig(const BootConfigEntries& entries, std::string& out, std::string& error);
