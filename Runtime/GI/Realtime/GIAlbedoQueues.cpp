// The albedo and emissive queues: systems whose albedo and emission must be
// rendered again (pendingAlbedoUpdates), at once or through read-backs
// collected over later steps, and systems whose new buffers go to the
// solver (pendingAlbedoApplies); and a renderer's emissive colour set
// without rendering. Main thread.
#include <cstring>
#include "Platform/GI/GIAlbedoOperations.h"
#include "Platform/GI/GIAllocation.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/GISettings.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GI/Realtime/FastAlbedoUpdate.h"
#include "Runtime/GI/Realtime/GIAlbedoReadback.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GI/Realtime/GIUpdateBudget.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/LightmapSceneMapping.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringConversion.h"

namespace GIAlbedoQueueSteps
{
const char* const kSourceFile = "Runtime/GI/Realtime/GIAlbedoQueues.cpp";
const char* const kReadbackTag = "GIAlbedoReadback";

// Realtime GI of the current lightmap settings, which decides whether emission is rendered.
bool RendersEmission()
{
    // Without lightmap settings emission counts as off.
    const LightmapSettings* settings = GetLightmapSettings();
    return settings && settings->GetGISettings().m_EnableRealtimeLightmaps && IsRealtimeGIEnabled(settings->GetGISettings());
}

// A request that is no longer in progress: arrived, or failed (then it has no data).
bool IsFinished(AsyncGPUReadbackBuffer& request)
{
    return request.Update(false) != kReadbackInProgress;
}

// The request's data when it arrived holding at least the bytes.
const void* ArrivedData(const AsyncGPUReadbackBuffer& request, uint64_t bytes)
{
    // The size test comes before the pointer is given out, so CopyAlbedoReadbacks can copy the
    // full byte count without another check.
    if (request.GetStatus() != kReadbackDone || request.GetCapacity() < bytes)
        return nullptr;
    return request.GetData();
}

void LogAlbedoError(const core::string& message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, line));
}
} // namespace GIAlbedoQueueSteps

// Finds the renderer's system through the scene mapping, makes its material's emission dynamic,
// sets the colour and rebuilds the emissive buffer from the emission texels already held. The
// system is then queued for ApplyPendingAlbedo, which hands the buffers to the solver. A false
// return leaves the queue unchanged.
bool GIRuntimeManager::UpdateRendererEmissionColor(Renderer& renderer, const ColorRGBAf& color)
{
    const LightmapSettings* settings = GetLightmapSettings();
    const LightmapSceneMapping* mapping = settings ? &settings->GetSceneMapping() : nullptr;
    const LightmapSceneRenderer* record = mapping ? mapping->FindRenderer(renderer.GetInstanceID()) : nullptr;
    Hash128 kitIdentifier, dataHash;
    if (!record || !mapping->GetRendererSystemHashes(renderer.GetInstanceID(), kitIdentifier, dataHash))
        return false;
    RadiosityData* data = dataStore.FindRadiosityData(dataHash);
    void* workspace = data ? data->GetDynamicMaterialWorkspace() : nullptr;
    uint8_t* emissionTexels = data ? data->GetEmissiveTextureData() : nullptr;
    void* emissiveBuffer = data ? data->GetEmissiveBuffer() : nullptr;
    int32_t width = 0, height = 0;
    // Missing data makes the workspace null, so the chain stops before data is dereferenced.
    if (!workspace || !emissionTexels || !emissiveBuffer || !data->materialData || !data->GetAlbedoTextureSize(width, height))
        return false;

    // The solver call takes three linear channels; the colour's alpha is not used.
    const float linear[3] = {GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b)};
    const size_t lookupSize = CalcGIMaterialGuidsLookupWorkspaceSize(*data->materialData);
    // Scratch memory for the two material calls below, sized by the material data. It is freed
    // before their result is looked at, so both outcomes release it.
    void* lookup = AllocateMemory(lookupSize, 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, GIAlbedoQueueSteps::kSourceFile, __LINE__);
    if (!lookup)
        return false;
    const GIMaterialGuid guid{record->instanceHash, kitIdentifier};
    // The order matters: the colour is set only once the material has been made dynamic, and the
    // && skips it otherwise.
    const bool coloured = InitialiseGIMaterialEmissiveAsDynamic(*data->materialData, workspace, lookup, guid) &&
                          SetGIMaterialEmissiveColour(*data->materialData, workspace, lookup, guid, linear);
    FreeMemory(lookup, kMemGI);
    if (!coloured)
        return false;
    const GIBufferTextureDesc image{width, height, width * 8, kGITexelRGBAHalf, emissionTexels};
    if (!InitialiseGIEmissiveBufferFromTexture(workspace, *data->materialData, image, 1.0f, emissiveBuffer))
        return false;
    pendingAlbedoApplies.Insert(kitIdentifier);
    return true;
}

bool GIRuntimeManager::UsesAlbedoReadback() const
{
    // Needs both the manager's switch and the device's support; otherwise systems are rendered at
    // once.
    return asyncAlbedoReadback && GetGraphicsCaps().hasAsyncReadback;
}

bool GIRuntimeManager::ProcessAlbedoUpdates(uint32_t budgetMilliseconds, const LightmapSceneMapping& mapping)
{
    // Taken once before either path, so the budget covers the whole step.
    const uint64_t start = GetTimeTicks();
    if (UsesAlbedoReadback())
        return ProcessAlbedoReadbacks(budgetMilliseconds, mapping, start);
    return ProcessAlbedoUpdatesNow(budgetMilliseconds, mapping, start);
}

// Works from the front of the queue until it is empty or the time is up. The budget is tested
// after a system is done, so each call with work handles at least one, even with a budget of 0.
bool GIRuntimeManager::ProcessAlbedoUpdatesNow(uint32_t budgetMilliseconds, const LightmapSceneMapping& mapping, uint64_t startTicks)
{
    const bool emission = GIAlbedoQueueSteps::RendersEmission();
    while (!pendingAlbedoUpdates.empty())
    {
        // A copy, because Erase below removes the entry it was read from.
        const Hash128 kitIdentifier = pendingAlbedoUpdates.front();
        if (FastAlbedoUpdate(this, kitIdentifier, mapping, emission, nullptr, false))
            pendingAlbedoApplies.Insert(kitIdentifier);
        // Tried once: a system whose render failed waits for its next request.
        pendingAlbedoUpdates.Erase(kitIdentifier);
        // Tested before the budget, so finishing the last system reports true even when the time
        // has run out.
        if (pendingAlbedoUpdates.empty())
            return true;
        if (IsGIBudgetSpent(startTicks, budgetMilliseconds))
            return false;
    }
    return true;
}

// Each queued system passes through here at least twice. The first visit finds no entry in
// albedoReadbacks and issues the requests; later visits poll them, and once they are finished copy
// the images, move the system to the apply queue and drop the read-back. The system stays in
// pendingAlbedoUpdates in between, which is what brings the walk back to it.
bool GIRuntimeManager::ProcessAlbedoReadbacks(uint32_t budgetMilliseconds, const LightmapSceneMapping& mapping, uint64_t startTicks)
{
    using namespace GIAlbedoQueueSteps;
    if (pendingAlbedoUpdates.empty())
        return true;
    const bool emission = RendersEmission();
    for (size_t position = 0; position < pendingAlbedoUpdates.size(); ++position)
    {
        const Hash128 kitIdentifier = pendingAlbedoUpdates[position];
        bool removed = false;
        const auto found = albedoReadbacks.find(kitIdentifier);
        if (found == albedoReadbacks.end())
        {
            // If this allocation fails, the system simply stays queued and the next walk tries
            // again.
            GIAlbedoReadback* readback = GINew<GIAlbedoReadback>(kReadbackTag);
            if (readback)
            {
                // Kept from the time of issue, so a settings change before the images arrive does
                // not alter which requests are waited for.
                readback->hasEmission = emission;
                // Entered in the map before the requests are issued, since ReleaseAlbedoReadback
                // finds the object there when issuing fails.
                albedoReadbacks[kitIdentifier] = readback;
                // Not issued: the identifier stays queued and is issued again on a later walk.
                if (!FastAlbedoUpdate(this, kitIdentifier, mapping, emission, &readback->target, true))
                    ReleaseAlbedoReadback(kitIdentifier);
            }
        }
        else
        {
            GIAlbedoReadback& readback = *found->second;
            UpdateAlbedoReadbackTarget(readback.target);
            // A failed request is finished too: it never arrives, and its copy fails.
            if (IsFinished(readback.target.albedo) && (!readback.hasEmission || IsFinished(readback.target.emission)))
            {
                if (CopyAlbedoReadbacks(kitIdentifier, readback))
                    pendingAlbedoApplies.Insert(kitIdentifier);
                // Leaves the queue whether or not the copy worked, so a failed system is not
                // retried until it is requested again.
                pendingAlbedoUpdates.Erase(kitIdentifier);
                // Deletes the object that readback refers to, so the reference must not be used
                // after this.
                ReleaseAlbedoReadback(kitIdentifier);
                removed = true;
            }
        }
        if (IsGIBudgetSpent(startTicks, budgetMilliseconds))
            return false;
        // The entry that moved into a removed one's place waits for the next walk.
        if (removed)
        {
            // The removed entry was the last one. If the queue is now empty, the next call returns
            // true at its first test.
            if (position >= pendingAlbedoUpdates.size())
                return false;
            // With three entries and the first removed, the walk goes on at position 1 of the two
            // left, and the entry now at 0 is met next time.
            continue;
        }
        // True means the walk got to the end, not that the queue is empty: systems whose images
        // are still on their way remain in it.
        if (position + 1 == pendingAlbedoUpdates.size())
            return true;
    }
    return false;
}

// Brings the arrived images down to the system's texel size and builds the solver buffers from
// them. Emission is handled only if the albedo succeeded, and the solver buffers are touched only
// if everything did.
bool GIRuntimeManager::CopyAlbedoReadbacks(const Hash128& kitIdentifier, GIAlbedoReadback& readback)
{
    using namespace GIAlbedoQueueSteps;
    SystemAlbedoStorage storage;
    // The requests are not released on this path; the caller's ReleaseAlbedoReadback does it.
    if (!FindSystemAlbedoStorage(*this, kitIdentifier, storage))
        return false;
    RadiosityData* data = storage.data;
    uint8_t* albedoTexels = storage.albedoTexels;
    uint8_t* emissionTexels = storage.emissionTexels;
    const int32_t width = storage.width, height = storage.height;

    // The renders are twice the texture's size; one downsampling step and one dilation bring them back.
    const int32_t renderWidth = width * 2, renderHeight = height * 2;
    // Multiplied in 64 bits. A 64 × 32 system was rendered at 128 × 64, so its albedo takes 32768
    // bytes and its emission 65536.
    const uint64_t albedoBytes = uint64_t(renderWidth) * uint64_t(renderHeight) * 4;
    const void* albedo = ArrivedData(readback.target.albedo, albedoBytes);
    bool copied = false;
    if (albedo)
    {
        Image image(renderWidth, renderHeight, kTexFormatRGBA32);
        // No pixels means the image could not get its memory, which counts as a failed copy.
        copied = image.GetPixels() != nullptr;
        if (copied)
        {
            std::memcpy(image.GetPixels(), albedo, size_t(albedoBytes));
            copied = ProcessAlbedoReadback(image, albedoTexels, 1, 1, true, data->chartMask);
        }
    }
    // Must follow the copy above, since albedo points to the request's own data.
    readback.target.albedo.Dispose();
    if (copied && readback.hasEmission)
    {
        const uint64_t emissionBytes = uint64_t(renderWidth) * uint64_t(renderHeight) * 8;
        const void* emission = ArrivedData(readback.target.emission, emissionBytes);
        // Reset, so that emission which was asked for but did not arrive fails the whole update
        // despite a good albedo.
        copied = false;
        if (emission)
        {
            Image image(renderWidth, renderHeight, kTexFormatRGBAHalf);
            copied = image.GetPixels() != nullptr;
            if (copied)
            {
                std::memcpy(image.GetPixels(), emission, size_t(emissionBytes));
                copied = ProcessEmissionReadback(image, reinterpret_cast<uint16_t*>(emissionTexels), 1, 1, true, data->chartMask);
            }
        }
    }
    readback.target.emission.Dispose();
    ReleaseAlbedoReadbackTarget(readback.target);
    // Uses the flag from the time of issue. Without emission the texels were already zeroed then
    // and the emissive buffer is left alone.
    return copied && InitialiseSystemAlbedoBuffers(storage.workspace, albedoTexels, reinterpret_cast<const uint16_t*>(emissionTexels),
                                                   storage.albedoBuffer, storage.emissiveBuffer, width, height, *data, readback.hasEmission);
}

// Does nothing for a system without a read-back, so it can be called after any outcome. The target
// is released before its owner is deleted, and the map entry goes last because found is used until
// then.
void GIRuntimeManager::ReleaseAlbedoReadback(const Hash128& kitIdentifier)
{
    const auto found = albedoReadbacks.find(kitIdentifier);
    if (found == albedoReadbacks.end())
        return;
    ReleaseAlbedoReadbackTarget(found->second->target);
    GIDelete(found->second, GIAlbedoQueueSteps::kReadbackTag);
    albedoReadbacks.erase(found);
}

// Refreshes the solver's view of a system's two buffers and passes them to the system through the
// update manager. Every check comes before the first change, so a false return has altered
// nothing.
bool GIRuntimeManager::ApplyAlbedo(const Hash128& kitIdentifier)
{
    using namespace GIAlbedoQueueSteps;
    const auto hash = guidToHash.find(kitIdentifier);
    // An unknown identifier gives the default hash, which then also appears in the error text.
    const Hash128 dataHash = hash != guidToHash.end() ? hash->second : Hash128();
    RadiosityData* data = dataStore.FindRadiosityData(dataHash);
    if (!data)
    {
        LogAlbedoError(Format("Failed to apply albedo. SystemCoreData %s not found.", Hash128ToString(dataHash).c_str()), __LINE__);
        return false;
    }
    void* albedoBuffer = data->GetAlbedoBuffer();
    void* emissiveBuffer = data->GetEmissiveBuffer();
    void* workspace = data->GetDynamicMaterialWorkspace();
    if (!albedoBuffer || !emissiveBuffer || !workspace || !data->materialData)
    {
        LogAlbedoError(Format("ApplyAlbedo: missing buffer... albedo:%p emissive:%p materialWS:%p materialData:%p.", albedoBuffer,
                              emissiveBuffer, workspace, static_cast<void*>(data->materialData)),
                       __LINE__);
        return false;
    }
    // Returns without a message of its own; ApplyPendingAlbedo logs the failure.
    if (!updateManager)
        return false;
    // Both buffers are updated before the system is given their pointers.
    UpdateGIAlbedoBuffer(workspace, albedoBuffer);
    UpdateGIEmissiveBuffer(workspace, emissiveBuffer);
    GISystemAlbedoData albedo;
    albedo.albedoBuffer = albedoBuffer;
    albedo.emissiveBuffer = emissiveBuffer;
    albedo.changed = true;
    updateManager->SetSystemAlbedoData(kitIdentifier, &GISystemBase::SetAlbedoData, albedo);
    return true;
}

// Hands queued systems to the solver from the front, at least one a call, because the budget is
// tested only after an attempt.
void GIRuntimeManager::ApplyPendingAlbedo(uint32_t budgetMilliseconds)
{
    if (pendingAlbedoApplies.empty())
        return;
    const uint64_t start = GetTimeTicks();
    for (;;)
    {
        const Hash128 kitIdentifier = pendingAlbedoApplies.front();
        if (ApplyAlbedo(kitIdentifier))
            pendingAlbedoApplies.Erase(kitIdentifier);
        else
            GIAlbedoQueueSteps::LogAlbedoError(core::string("Failed to issue albedo update."), __LINE__);
        // Measured before the queue is tested but acted on after it, so the call that empties the
        // queue still reaches MarkAll when its time is up.
        const bool spent = IsGIBudgetSpent(start, budgetMilliseconds);
        if (pendingAlbedoApplies.empty())
        {
            // Done once for the whole batch, when the last system has been applied; a call that
            // stops early leaves it to a later one.
            if (updateManager)
                updateManager->MarkAll();
            break;
        }
        if (spent)
            break;
    }
    // Goes up once for each call that found work, however many systems it applied; a call with an
    // empty queue returns before it.
    ++albedoVersion;
}
