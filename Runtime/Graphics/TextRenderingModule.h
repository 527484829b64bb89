#pragma once
// The text-rendering module as object clean-up sees it: absent until the
// module registers.

// True when a text-rendering module is registered.
bool HasTextRenderingModule();
// Releases the module's font resources before objects are destroyed; nothing
// without a module.
void CleanupTextRenderingModule();
