#pragma once
// The sound layer's thread check: its operations belong to the main thread.
// Off it, the check logs "Function %s may only be called from main thread!"
// with the caller's signature and halts the process: a caller on another
// thread is a fault in the engine, not a condition to recover from.
void CheckAudioMainThread(const char* signature);
