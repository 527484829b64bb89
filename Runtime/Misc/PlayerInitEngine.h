#pragma once
// The player's engine start without graphics, and the Data folder's part of
// it on its own.
#include "Runtime/Containers/CoreString.h"

// In order: the native-debugger prompt, the Data folder as the current
// directory, the engine core (InitializeEngineNoGraphics), "data.quarn3d"
// mounted (a missing or broken archive leaves the files on disk), the check
// for "globalgamemanagers", the managers of slots 0, 1, 10, 6, 11 and 16, and
// initializedEngineNoGraphics. False after the stage's console message.
bool PlayerInitEngineNoGraphics(const core::string& dataPath, const core::string& applicationPath);

// The Data folder alone: current directory, archive, asynchronous reader and
// the "globalgamemanagers" check (false after "No GlobalGameManagers file was
// found at %s, quitting player!"). For code that sets the engine up itself.
bool PlayerInstallDataFolder(const core::string& dataPath);
// Destroys the asynchronous read manager.
void PlayerShutdownEngineNoGraphics();
