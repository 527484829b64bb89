#pragma once
// The entry functions' state for the process, zero at start (shared by the
// entry function files only).

class AsyncOperation;

struct EngineEntryState
{
    // The first scene's load operation while the splash screen shows; one reference held.
    AsyncOperation* firstSceneOperation = nullptr;
    // The first scene may activate (the splash screen's logos are done).
    bool firstSceneActivationAllowed = false;
    // Frames run the whole player loop.
    bool firstSceneLoaded = false;
    // The pause message is queued for the next frame; QuarnPause does not send it again.
    bool pauseMessageQueued = false;
    // The first input update has reset the touch input.
    bool inputStarted = false;
    // EngineShutdown has run.
    bool shutDown = false;
};

EngineEntryState& GetEngineEntryState();
