#include "Runtime/Threads/ThreadExitActions.h"
#include <pthread.h>

namespace
{
// More than the engine's own per-thread state needs (heap records, the
// temporary stack, the job slot, pools and wait semaphore, managed lists).
constexpr int kMaxActions = 16;

struct ExitActions
{
    ThreadExitAction actions[kMaxActions];
    int count;
    bool hooked;
};
constinit thread_local ExitActions tExitActions __attribute__((tls_model("initial-exec"))) = {};

pthread_key_t gExitKey;
pthread_once_t gExitKeyOnce = PTHREAD_ONCE_INIT;
bool gExitKeyMade = false;

// The key's value is only a mark that the thread has actions; the system
// calls this once for such a thread as it ends.
void RunExitActions(void*)
{
    ExitActions& exit = tExitActions;
    while (exit.count > 0)
    {
        const ThreadExitAction action = exit.actions[--exit.count];
        action();
    }
}

void MakeExitKey()
{
    gExitKeyMade = pthread_key_create(&gExitKey, &RunExitActions) == 0;
}

// The first key of a process takes a slot that every thread has in place; a
// later one may need a block of the heap on first use, which can fail.
[[maybe_unused]] const bool gExitKeyEarly = (pthread_once(&gExitKeyOnce, &MakeExitKey), true);
} // namespace

bool AddThreadExitAction(ThreadExitAction action)
{
    ExitActions& exit = tExitActions;
    if (!action || exit.count >= kMaxActions)
        return false;
    if (!exit.hooked)
    {
        pthread_once(&gExitKeyOnce, &MakeExitKey);
        static int sMark;
        if (!gExitKeyMade || pthread_setspecific(gExitKey, &sMark) != 0)
            return false;
        exit.hooked = true;
    }
    exit.actions[exit.count++] = action;
    return true;
}
