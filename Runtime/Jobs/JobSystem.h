#pragma once
// Start-up and shut-down of the whole job system: the main queue, the
// background queue, the global batch and the recovery of compiled jobs. The
// runtime start-up starts it; the runtime clean-up shuts it down and destroys it.

// The main queue ("Job", "Worker", processor count - 1), the background queue
// (label "Thread"), the global batch.
void StartJobSystem();
// Kicks the global batch; the main queue stops at once, the background queue
// when its workers find no job.
void ShutdownJobSystem();
// Destroys the global batch (kicking it), the background queue, then the main queue.
void DestroyJobSystem();
bool IsJobSystemRunning();
