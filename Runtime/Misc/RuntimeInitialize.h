#pragma once
// Start-up and clean-up of the runtime services; each runs once per process.

void RuntimeInitialize();
// RuntimeCleanupServices, then RuntimeCleanupMemory.
void RuntimeCleanup();
// The static clean-ups, the file system and the current directory.
void RuntimeCleanupServices();
// The allocators' end-of-process hook, the log output's shutdown, then the
// calling thread's allocators.
void RuntimeCleanupMemory();
