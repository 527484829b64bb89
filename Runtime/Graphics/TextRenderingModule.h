#pragma once
// The text-rendering module as object clean-up sees it: absent until the
// module publishes its interface at start.

// True when a text-rendering module is published.
bool HasTextRenderingModule();
// Drops the module's cached text meshes before objects are destroyed;
// nothing without a module.
void CleanupTextRenderingModule();
