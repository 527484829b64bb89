// A pass's choice of one variant per stage, and the exclusion of variants
// the device cannot run across all of its stages.
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// A complete GLSL program: vertex and fragment stages in one.
constexpr int32_t kCompleteGLSLProgramType = 6;
// More retries than this give up.
constexpr int32_t kMaxVariantRetries = 9;

// Stays null until the first recheck is queued, so code reading the queue has to handle the null
// case.
dynamic_array<int32_t>* gShaderRechecks = nullptr;

// Builds the marker for "no failing key reported": all five words are ones, which reads as
// keywords 0 to 319 all enabled at once.
ShaderKeywordSet NoFailedKey()
{
    ShaderKeywordSet none;
    for (uint64_t& word : none.words)
        word = ~uint64_t(0);
    return none;
}
} // namespace

void QueueShaderRecheck(int32_t instanceID)
{
    if (!gShaderRechecks)
    {
        // The array is built by placement new in tracked memory, so it has to be torn down with an
        // explicit destructor call and FreeMemory under the same label, not with delete.
        void* memory = AllocateMemory(sizeof(dynamic_array<int32_t>), alignof(dynamic_array<int32_t>), kMemShader, 0, __FILE__, __LINE__);
        if (!memory)
            return;
        gShaderRechecks = new (memory) dynamic_array<int32_t>(kMemShader);
    }
    // Ids are appended without a duplicate check, so a shader that gives up twice is listed twice.
    gShaderRechecks->push_back(instanceID);
}

// Hands out the live queue rather than a copy: later pushes and clears show through the reference,
// and it must not be kept past FreeQueuedShaderRechecks.
const dynamic_array<int32_t>& GetQueuedShaderRechecks()
{
    static const dynamic_array<int32_t> kNone(kMemShader);
    return gShaderRechecks ? *gShaderRechecks : kNone;
}

void ClearQueuedShaderRechecks()
{
    if (gShaderRechecks)
        gShaderRechecks->clear();
}

void FreeQueuedShaderRechecks()
{
    if (!gShaderRechecks)
        return;
    gShaderRechecks->~dynamic_array<int32_t>();
    FreeMemory(gShaderRechecks, kMemShader);
    // Back to null, so a second call does nothing and a later recheck builds a new queue.
    gShaderRechecks = nullptr;
}

// Stage 0 is refused like an index out of range. An unusable program is not stored and gets no
// reference; it only leaves its mark in hasUnsupportedProgram.
void ShaderState::AddProgram(int stage, Program* program)
{
    if (stage <= 0 || stage >= kStageCount || !program)
        return;
    if (!program->IsUsable())
    {
        hasUnsupportedProgram = true;
        return;
    }
    program->AddRef();
    SetProgram(stage, program);
    MergeRemovedKeys();
}

void ShaderState::FinishAddingPrograms()
{
    if (HasRemovedVariants())
        PurgeRemovedVariants();
}

// Collects the removed keys of every stage's program into the state's own list, which
// HasRemovedVariants and PurgeRemovedVariants then apply to all stages.
void ShaderState::MergeRemovedKeys()
{
    dynamic_array<ShaderKeywordSet> keys(kMemTempAlloc);
    for (Program* program : programs)
    {
        if (!program)
            continue;
        program->CopyRemovedKeys(keys);
        // Taken only after the program's keys have been copied, so the write lock covers just the
        // merge into the shared list.
        ReadWriteSpinLock::AutoWriteLock lock(removedVariantKeysLock);
        for (const ShaderKeywordSet& key : keys)
        {
            bool known = false;
            // The scan also sees keys pushed earlier in this loop, so a key that two stages
            // removed is stored once.
            for (const ShaderKeywordSet& existing : removedVariantKeys)
                known = known || existing == key;
            if (!known)
                removedVariantKeys.push_back(key);
        }
    }
}

bool ShaderState::HasRemovedVariants() const
{
    ReadWriteSpinLock::AutoReadLock lock(removedVariantKeysLock);
    for (const Program* program : programs)
    {
        if (program && program->HasVariantWithKey(removedVariantKeys))
            return true;
    }
    return false;
}

void ShaderState::PurgeRemovedVariants()
{
    // The programs purge from a snapshot, so the lock is not held while they work.
    dynamic_array<ShaderKeywordSet> keys(kMemTempAlloc);
    {
        ReadWriteSpinLock::AutoReadLock lock(removedVariantKeysLock);
        keys = removedVariantKeys;
    }
    for (Program* program : programs)
    {
        if (!program)
            continue;
        program->PurgeRemovedVariants(keys);
        // A purge can leave a program with nothing usable. The flag is only ever set here, and
        // SelectVariants reads it to decide on failure.
        if (!program->IsUsable())
            hasUnsupportedProgram = true;
    }
}

void ShaderState::AddRemovedKeyToPrograms(const ShaderKeywordSet& key)
{
    for (Program* program : programs)
    {
        if (program)
            program->AddRemovedKey(key);
    }
}

// Picks a variant for each stage, starting over from the first stage whenever one proves unusable,
// because the exclusion applies to stages already chosen too. The first nine failures each restart
// (retries 1 to 9); the tenth raises retries to 10, marks the selection failed and lets the
// remaining stages run without another restart.
int32_t ShaderState::SelectVariants(const ShaderOwner* owner, SubProgram* variants[kStageCount], const ShaderKeywordSet& request)
{
    const ShaderKeywordSet noFailedKey = NoFailedKey();
    int32_t retries = 0;
    bool failed = false;
    for (;;)
    {
        bool restart = false;
        for (int stage = 0; stage < kStageCount; ++stage)
            variants[stage] = nullptr;
        for (int stage = 0; stage < kStageCount && !restart; ++stage)
        {
            Program* program = programs[stage];
            if (!program)
                continue;
            // Starts as the marker, so a value that differs after the call is a real key to
            // exclude.
            ShaderKeywordSet failedKey = noFailedKey;
            int32_t status = kProgramSelectUsable;
            variants[stage] = program->SelectVariant(request, &failedKey, status);
            if (status != kProgramSelectUnusable)
                continue;
            AddRemovedKeyToPrograms(request);
            if (!(failedKey == noFailedKey))
                AddRemovedKeyToPrograms(failedKey);
            // Choices made before the failure are dropped, since their stages may now have to
            // exclude the same key.
            for (int other = 0; other < kStageCount; ++other)
                variants[other] = nullptr;
            if (retries > kMaxVariantRetries - 1)
            {
                ++retries;
                failed = true;
                continue;
            }
            ++retries;
            restart = true;
        }
        if (restart)
            continue;
        if (retries > 0)
        {
            // Reached only after a pass without restart. Keys excluded during the retries are
            // merged first, so that the check below sees them for every stage.
            MergeRemovedKeys();
            if (HasRemovedVariants())
            {
                PurgeRemovedVariants();
                if (retries > kMaxVariantRetries)
                {
                    if (owner)
                        QueueShaderRecheck(owner->instanceID);
                    return kSelectGiveUp;
                }
                failed = failed || hasUnsupportedProgram;
                // The purge may have dropped variants chosen in this pass, so the stages are
                // selected again.
                continue;
            }
            failed = failed || hasUnsupportedProgram;
        }
        break;
    }

    int32_t result = kSelectUseVariants;
    const GpuProgram* fragment = variants[2] ? variants[2]->GetGpuProgram() : nullptr;
    // A complete program in slot 2 needs a variant in slot 1 as well. Without one the answer is
    // the error shader if nothing was retried, and giving up otherwise.
    if (failed || (!variants[1] && fragment && fragment->GetProgramType() == kCompleteGLSLProgramType))
        result = retries > 0 ? kSelectGiveUp : kSelectUseErrorShader;
    if (result == kSelectGiveUp && owner)
        QueueShaderRecheck(owner->instanceID);
    return result;
}

// The queue is made on first use; shut-down frees it.
static StaticInitCleanupEntry gShaderRecheckQueueStaticInit(nullptr, [](void*) { FreeQueuedShaderRechecks(); }, 0);
