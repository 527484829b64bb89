#pragma once
// The worker thread that destroys prepared batches of objects off the main
// thread. No batch is handed to it yet: it starts, waits idle and stops.

// Creates the worker "BatchDeleteObjects" (the system keeps the first 15
// characters of the name; the engine keeps all of it). Nothing when it runs.
void StartBatchDeleteThread();
// Asks the worker to finish and joins it; nothing when it is not running.
void StopBatchDeleteThread();
bool IsBatchDeleteThreadRunning();
// The engine's name of the worker.
const char* GetBatchDeleteThreadName();
