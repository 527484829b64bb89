#pragma once
// Operations for the preload manager's tests: each records what it is asked
// to do (on either thread) into a shared log, and can hold its perform at a
// gate, refuse activation, ask for the next frame, or keep the loading
// thread waiting until it is integrated.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include "Runtime/PreloadManager/PreloadManagerOperation.h"

class OperationLog
{
public:
    void Add(const std::string& entry);
    std::vector<std::string> Take();

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Entries;
};

class RecordingOperation : public LoadOperation
{
public:
    // One reference for the caller.
    static RecordingOperation* Create(const char* name, OperationLog& log);
    RecordingOperation(MemLabelId label, const char* name, OperationLog& log);

    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override { return mustCompleteNextFrame; }
    bool CanPerformWhileObjectsLoading() override { return canPerformWhileObjectsLoading; }
    bool GetAllowSceneActivation() override { return allowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { allowSceneActivation = allow; }

    std::string name;
    OperationLog& log;
    bool mustCompleteNextFrame = false;
    bool canPerformWhileObjectsLoading = true;
    bool allowSceneActivation = true;
    // The perform waits here while it is closed.
    std::atomic<bool> gateOpen{true};
    std::atomic<bool> performStarted{false};
    std::atomic<int> priorityWhilePerforming{-1};
    // The system name of the thread that performed it.
    std::string threadName;
    // Called by every time-sliced integration with its budget.
    std::function<void(int32_t)> onTimeSlice;
};

// Starts the loading thread and waits until the operation has been performed
// (at most about two seconds); nothing is integrated.
bool StepUntilPerformed(PreloadManagerOperation& operation);

// Installs a thread creation that refuses the first twenty threads, then
// creates them: a wait that asks for the loading thread again and again gets
// it in the end instead of hanging its test. ResetOsCalls puts the system's back.
void RefuseTheNextTwentyThreadCreations();
// The creations asked for since.
int CountThreadCreationCalls();
