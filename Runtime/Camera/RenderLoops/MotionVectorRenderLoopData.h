#pragma once
// The records the motion-vector pass shares between the main thread and the
// device jobs that draw: the loop (the asynchronous command's argument, read
// only while jobs run) with its entries, one scratch per job, the
// view-projection block every entry copies, the entries' order and the
// split into jobs. Included by the pass's own units and tests.
#include <cstdint>
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Utilities/dynamic_array.h"

class Pass;
class Shader;
class ShaderPropertySheet;
struct RenderNode;
struct SharedMaterialData;

// The motion a renderer asks for (its flags' bits 10-11).
enum MotionVectorGenerationMode : uint32_t
{
    // Its motion is the camera's: never drawn by the object pass.
    kMotionVectorCameraOnly = 0,
    kMotionVectorPerObject = 1,
    // Drawn, with no motion of its own.
    kMotionVectorForceNoMotion = 2,
};
uint32_t GetMotionVectorGenerationMode(uint32_t rendererFlags);

// Previous and non-jittered view-projections of the camera for the eye it
// renders (eye 2: not stereo), or of both eyes with single-pass stereo.
struct MotionVectorMatrices
{
    Matrix4x4f previousViewProjection = Matrix4x4f::identity;
    Matrix4x4f nonJitteredViewProjection = Matrix4x4f::identity;
    Matrix4x4f stereoPreviousViewProjection[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f stereoNonJitteredViewProjection[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    bool singlePassStereo = false;
    int32_t eye = 2;
};

// One object the pass draws.
struct MotionVectorEntry
{
    const SharedMaterialData* material;
    Shader* shader;
    // The "MOTIONVECTORS" pass.
    Pass* pass;
    int32_t passIndex;
    // Into the loop's objects.
    int32_t objectIndex;
    Matrix4x4f previousViewProjection;
    // The node's world matrix one frame ago.
    Matrix4x4f previousModel;
    Matrix4x4f nonJitteredViewProjection;
    Matrix4x4f stereoPreviousViewProjection[2];
    Matrix4x4f stereoNonJitteredViewProjection[2];
};
static_assert(sizeof(MotionVectorEntry) == 480, "the sort moves entries as 480-byte records");

// First difference decides: sorting key (unsigned) ascending, render queue
// ascending, the sort distance's top byte ascending (near to far in coarse
// steps), instancing key descending, sort distance descending (nearer
// first), the node's canvas sub-order descending, object index ascending.
struct MotionVectorEntryLess
{
    const RenderObjectData* objects;
    const RenderNode* nodes;
    bool operator()(const MotionVectorEntry& a, const MotionVectorEntry& b) const;
};

class MotionVectorRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    // Takes one reference on the material's data (null: none).
    MotionVectorRenderLoop(MemLabelId label, RenderLoopContext& renderContext, SharedMaterialData* builtinMaterial);

    // No reference of the loop's own; every scratch holds one.
    RenderLoopContext* context;
    // A copy of the context's opaque list.
    dynamic_array<RenderObjectData> objects;
    dynamic_array<MotionVectorEntry> entries;
    // The built-in motion-vector material's data, one reference held.
    SharedMaterialData* material;
    // Read by the jobs.
    JobFence sortFence;
    bool singlePassStereo = false;
    bool dynamicBatching = false;

protected:
    // Waits for the sort when no job ran.
    ~MotionVectorRenderLoop() override;
};

class MotionVectorRenderLoopScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    // Takes one reference on the context.
    MotionVectorRenderLoopScratch(MemLabelId label, const ShaderPassContext& callerContext, RenderLoopContext& renderContext);
    // Drops the context's reference.
    void ReleaseAfterJob() override;

    ShaderPassContext passContext;
    uint32_t firstEntry = 0;
    uint32_t endEntry = 0;
    RenderLoopContext* context;
    int32_t currentQueue = 0;
    int32_t endQueue = kFirstTransparentRenderQueue;

protected:
    ~MotionVectorRenderLoopScratch() override;
};

// What objects without a motion-vectors pass of their own draw with: the
// built-in material's data, its shader and pass.
struct MotionVectorBuiltinPass
{
    const SharedMaterialData* material;
    Shader* shader;
    Pass* pass;
    int32_t passIndex;
};

// One entry per object of the loop whose motion is its own: it moved this
// frame, brings last frame's positions, draws a motion-vectors pass of its
// own (its active sub-shader's first), or asks for no motion; never one of
// generation mode 0. An object that did not move this frame gets its world
// matrix as its previous one.
void AppendMotionVectorEntries(MotionVectorRenderLoop& loop, const MotionVectorBuiltinPass& builtin, const MotionVectorMatrices& matrices);

// The first "MOTIONVECTORS" pass of the shader's active sub-shader, or null.
Pass* FindMotionVectorsPass(const Shader* shader, int32_t& passIndex);

// The split of count entries over max(1, workers) jobs of at least 128
// entries each (the last takes the rest); at least one job, empty for no
// entries. Returns the job count.
uint32_t GetMotionVectorJobSplit(uint32_t count, int32_t workers, uint32_t& perJob);

// What one draw of the entry sets on the job's sheet: "_HasLastPositionData",
// "_ForceNoMotion", "_MotionVectorDepthBias", the view-projections of one eye
// or both, "_PreviousM".
void SetMotionVectorDrawProperties(ShaderPropertySheet& sheet, const MotionVectorEntry& entry, uint32_t rendererFlags, bool singlePassStereo,
                                   bool dynamicBatching);

// Sorts the loop's entries in a job, then hands them to the device's jobs;
// the creator's references on the scratches go before it returns.
void ScheduleMotionVectorJobs(MotionVectorRenderLoop& loop, const ShaderPassContext& passContext);
void MotionVectorRenderJob(GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* loop);

// The property names of the pass (the texture it publishes among them).
struct MotionVectorPropertyIDs
{
    ShaderPropertyID hasLastPositionData;
    ShaderPropertyID forceNoMotion;
    ShaderPropertyID previousModel;
    ShaderPropertyID previousViewProjection;
    ShaderPropertyID nonJitteredViewProjection;
    ShaderPropertyID stereoPreviousViewProjection;
    ShaderPropertyID stereoNonJitteredViewProjection;
    ShaderPropertyID depthBias;
    ShaderPropertyID motionVectorsTexture;
};
MotionVectorPropertyIDs GetMotionVectorPropertyIDs();
