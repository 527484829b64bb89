#pragma once
// Boot options of the graphics threading choice and graphics jobs. Declared
// here, read once the graphics device is created.
class BootConfigBoolOption;
class BootConfigTextOption;

extern const BootConfigBoolOption gGfxEnableGfxJobs;
extern const BootConfigBoolOption gGfxEnableNativeGfxJobs;
extern const BootConfigBoolOption gForceGfxJobs;
extern const BootConfigBoolOption gGfxDisableMTRendering;
extern const BootConfigBoolOption gForceGfxDirect;
extern const BootConfigBoolOption gForceGfxST;
extern const BootConfigBoolOption gForceGfxMT;
// Null unless given.
extern const BootConfigTextOption gGfxJobsSync;
