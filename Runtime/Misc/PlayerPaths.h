#pragma once
// The player's data folder: the application contents joined with "Data",
// computed on first use and kept until the static clean-ups.
#include "Runtime/Containers/CoreString.h"

const core::string& GetDataFolder();
