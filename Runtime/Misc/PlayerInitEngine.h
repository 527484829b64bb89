#pragma once
// The player's engine start without graphics, and its shutdown, as far as
// the file system and the asynchronous reader take part in them.
#include "Runtime/Containers/CoreString.h"

// Offers the native-debugger prompt, sets the current directory to the Data
// folder, mounts "data.quarn3d" in it (its result is ignored: without the
// archive the files are read from disk),
// creates the asynchronous read manager, and requires "globalgamemanagers".
// False, after "No GlobalGameManagers file was found at %s, quitting
// player!", when it is in neither place.
bool PlayerInitEngineNoGraphics(const core::string& dataPath, const core::string& applicationPath);
// Destroys the asynchronous read manager.
void PlayerShutdownEngineNoGraphics();
