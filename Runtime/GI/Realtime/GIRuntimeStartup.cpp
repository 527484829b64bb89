// The process's GI runtime: made at start-up with the GI allocator, the GI
// interface and the per-frame step, gone at player clean-up (or at the
// runtime's clean-up when the player never quit).
#include "Platform/GI/GIAllocation.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GI/Realtime/GIIrradianceFormat.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
constexpr uint32_t kRGB9E5GraphicsFormat = 73;

// Doubles as the flag that the runtime exists: CreateGIRuntime returns early when it is set,
// DestroyGIRuntime when it is null.
GIRuntimeManager* gGIRuntimeManager = nullptr;
GIHeapAllocator* gGIRuntimeAllocator = nullptr;
int32_t gGIIrradianceFormat = kGIIrradianceFormatRGB9E5;

void RunGIRuntimeFrameStep()
{
    if (gGIRuntimeManager)
        gGIRuntimeManager->Update();
}

// Runs as the callback for initialised graphics caps, because the choice depends on what the
// device can sample. A manager built with the other format is not touched here;
// UpdateManagerNeedsRecreate notices the difference.
void ChooseIrradianceFormat()
{
    SetGIIrradianceFormat(GetGraphicsCaps().IsFormatSupported(kRGB9E5GraphicsFormat, FormatUsage::kSample) ? kGIIrradianceFormatRGB9E5
                                                                                                          : kGIIrradianceFormatRGBM);
}

void CreateGIRuntimeEntry(void*)
{
    CreateGIRuntime();
}

void DestroyGIRuntimeEntry(void*)
{
    DestroyGIRuntime();
}
} // namespace

GIRuntimeManager* GetGIRuntimeManager()
{
    return gGIRuntimeManager;
}

int32_t GetGIIrradianceFormat()
{
    return gGIIrradianceFormat;
}

void SetGIIrradianceFormat(int32_t format)
{
    gGIIrradianceFormat = format;
}

bool IsIrradianceRGB9E5()
{
    return gGIIrradianceFormat == kGIIrradianceFormatRGB9E5;
}

void CreateGIRuntime()
{
    if (gGIRuntimeManager)
        return;
    // Made by the built-in allocator before it stands in for it.
    gGIRuntimeAllocator = GINew<GIHeapAllocator>("GIHeapAllocator");
    // Set before the manager is made, so that the manager's own memory comes from the new
    // allocator.
    SetGIAllocator(gGIRuntimeAllocator);
    gGIRuntimeManager = GINew<GIRuntimeManager>("GIRuntimeManager");
    if (!gGIRuntimeManager)
        return;
    SetIGlobalIllumination(gGIRuntimeManager);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    if (!callbacks.playerCleanup.IsRegistered(&DestroyGIRuntime))
        callbacks.playerCleanup.Register(&DestroyGIRuntime);
    SetGIFrameStep(&RunGIRuntimeFrameStep);
    callbacks.gfxCapsInitialized.Register(&ChooseIrradianceFormat);
}

void DestroyGIRuntime()
{
    if (!gGIRuntimeManager)
        return;
    // The interface and the frame step are cleared only while they still point here, so one that
    // somebody else installed in the meantime survives.
    if (GetIGlobalIllumination() == gGIRuntimeManager)
        SetIGlobalIllumination(nullptr);
    if (GetGIFrameStep() == &RunGIRuntimeFrameStep)
        SetGIFrameStep(nullptr);
    GIDelete(gGIRuntimeManager, "GIRuntimeManager");
    gGIRuntimeManager = nullptr;
    // The manager has to be gone by now, as its memory came from this allocator. Stepping back
    // first lets the built-in allocator free the object it made, instead of the object freeing
    // itself.
    SetGIAllocator(nullptr);
    GIDelete(gGIRuntimeAllocator, "GIHeapAllocator");
    gGIRuntimeAllocator = nullptr;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.gfxCapsInitialized.Unregister(&ChooseIrradianceFormat);
    callbacks.playerCleanup.Unregister(&DestroyGIRuntime);
}

// Ties creation to static initialisation and destruction to its clean-up. If player clean-up
// already ran, the second DestroyGIRuntime finds a null manager and returns.
static StaticInitCleanupEntry gGIRuntimeStaticInit(&CreateGIRuntimeEntry, &DestroyGIRuntimeEntry, 0);
