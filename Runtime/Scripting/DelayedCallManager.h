#pragma once
// Calls made later on behalf of an object: invokes and repeating invokes,
// coroutine resumptions, a script's first Start, delayed destruction. A call
// names its target by instance id and is dropped, not made, once the target is
// gone. The records are kept in due-time order; each pass of the player loop
// runs the due records whose mode shares a bit with the pass's mask.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"

// Mode bits of a record, and the masks of the passes.
enum DelayedCallMode : int32_t
{
    // Runs in the fixed-rate pass; the due time is based on the fixed clock.
    kDelayedFixedPass = 1,
    // Runs in the frame-rate passes.
    kDelayedFramePass = 2,
    // Runs in the startup pass at the beginning of the frame.
    kDelayedStartupPass = 4,
    // May not run before the next frame.
    kDelayedNotThisFrame = 8,
    // Runs in the pass made after a scene load has completed.
    kDelayedAfterLoad = 16,
    // Runs in the end-of-frame pass.
    kDelayedEndOfFrame = 32,
    // Still made when the manager is cleared.
    kDelayedRunOnClear = 64,
};

// A delayed destruction: runs in the fixed and frame passes and still happens
// when the manager is cleared at shutdown.
constexpr int32_t kDelayedDestroyMode = kDelayedFixedPass | kDelayedFramePass | kDelayedRunOnClear;

class DelayedCallManager : public GlobalGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 98;

    // For a one-shot call, returning 1 lets the record's clean-up run.
    using DelayedCall = int (*)(Object* target, void* userData);
    using CleanupUserData = void (*)(void* userData);
    // Asked with (the record's user data, the caller's data).
    using ShouldCancelCall = bool (*)(void* userData, void* cancelData);

    struct Callback
    {
        // Absolute due time in seconds on the clock chosen at scheduling.
        double time;
        // The call may not run before this frame count; -1 = no limit.
        int32_t frame;
        float repeatRate;
        bool repeat;
        // Owned by the record: handed to cleanup when the record ends.
        void* userData;
        DelayedCall call;
        CleanupUserData cleanup;
        int32_t objectInstanceID;
        int32_t mode;
        // The pass count when the record was scheduled.
        int32_t timeStamp;
    };

    DelayedCallManager(MemLabelId label, ObjectCreationMode mode);
    // Frees the records left without calling anything.
    ~DelayedCallManager() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Clears every record first (see ClearAll).
    void CleanupBeforeDelete() override;

    // Schedules one call; the record takes ownership of userData. The delay is
    // added to the fixed clock (bit 1), the earlier of the fixed and frame
    // clocks (bit 2), or the active clock (neither). A NaN delay counts as 0; a
    // NaN or negative repeat rate as 0, which makes the call one-shot.
    void CallDelayed(DelayedCall call, int32_t objectInstanceID, void* userData, CleanupUserData cleanup, int32_t mode, float delay,
                     float repeatRate);
    // Removes, in time order, every record of the object with that call that
    // match (when given) accepts; each clean-up runs once its record has left.
    void CancelCallDelayed(int32_t objectInstanceID, DelayedCall call, ShouldCancelCall match, void* cancelData);
    void CancelCallDelayedEither(int32_t objectInstanceID, DelayedCall first, DelayedCall second);
    // Whatever the records' due times and modes.
    bool HasDelayedCall(int32_t objectInstanceID, DelayedCall call, ShouldCancelCall match, void* data) const;

    // One pass over the due records whose mode shares a bit with modeMask.
    // A call scheduled during a pass waits for the next one; a repeating record
    // that has fallen behind runs until it has caught up. A call may cancel
    // any records, its own included: the record goes at once, its clean-up runs
    // after the call has returned.
    void Update(int32_t modeMask);
    // Empties the set: records with bit 64 whose target is alive are called
    // first; every record is cleaned up.
    void ClearAll();

    uint64_t GetCallCount() const;
    int32_t GetPassCount() const { return m_PassCount; }
    // The earliest record; null when there is none.
    const Callback* GetFirstCall() const;

    // Defined with the implementation.
    struct Impl;
    struct PassState;

private:
    Impl* m_Impl;
    int32_t m_PassCount = 0;
};

// The manager in its table slot (index 8); the Ptr form is null before the
// global managers exist.
DelayedCallManager* GetDelayedCallManagerPtr();
DelayedCallManager& GetDelayedCallManager();

// One pass with the mask, nothing while there is no manager. The callers and
// their masks: "EarlyUpdate/ScriptRunDelayedStartupFrame" kDelayedStartupPass;
// "FixedUpdate/ScriptRunDelayedFixedFrameRate" kDelayedFixedPass (each fixed
// step while the world plays, inside the time manager's fixed step);
// "Update/ScriptRunDelayedDynamicFrameRate" and
// "PostLateUpdate/ScriptRunDelayedDynamicFrameRate" kDelayedFramePass;
// "PostLateUpdate/PlayerSendFrameComplete" kDelayedEndOfFrame; the end of the
// clean-up after a scene load kDelayedAfterLoad.
void RunDelayedCallPass(int32_t modeMask);

// Schedules destroyCall once on the object (instance id 0 for none) after the
// delay, with kDelayedDestroyMode, no user data and no repeat.
void CallDelayedDestroy(DelayedCallManager::DelayedCall destroyCall, const Object* object, float seconds);
