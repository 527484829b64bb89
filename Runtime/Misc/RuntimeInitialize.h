#pragma once
// Start-up and clean-up of the runtime services; each runs once per process.

void RuntimeInitialize();
void RuntimeCleanup();
