#pragma once
// The finishing step of the 2D physics tasks whose workers collect results
// in lists of their own: fixture proxies that moved, and candidate proxy pairs
// that may start touching. The step applies every result on the calling
// thread; with consistency sorting on, it first merges and sorts the lists so
// the outcome does not depend on how the work was split across workers.
#include <cstdint>
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Jobs/Physics2DFixtureProxy.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

class r2Contact;

struct r2MovedProxy
{
    r2FixtureProxy* proxy;
    Vector2f displacement;
};

struct r2ProxyPair
{
    r2FixtureProxy* proxyA;
    r2FixtureProxy* proxyB;
};

// One result list per block of the task's split, in block order (the order
// of the task's items); null lists count as empty.
template <class T>
struct r2WorkerResults
{
    dynamic_array<T>* const* lists;
    int workerCount;
};

// The broad phase the synchronize tasks move proxies in.
class IBroadPhaseMoveTarget
{
public:
    virtual ~IBroadPhaseMoveTarget() = default;
    // Moves the proxy unless its new box still lies inside its enlarged box.
    virtual void BroadPhaseMoveProxy(int32_t proxyId, r2FixtureProxy* proxy, const Vector2f& displacement) = 0;
};

// The world's contact allocator and contact manager, for new contacts.
class INewContactTarget
{
public:
    virtual ~INewContactTarget() = default;
    // Null when the two fixtures must not touch.
    virtual r2Contact* CreateContactForPair(r2Fixture* fixtureA, int32_t childIndexA, r2Fixture* fixtureB,
                                            int32_t childIndexB) = 0;
    virtual void ContactManagerAddContact(r2Contact* contact) = 0;
};

// Finishing step of the two fixture-synchronize tasks.
void FinishMovedProxyResults(const r2WorkerResults<r2MovedProxy>& results, IBroadPhaseMoveTarget& broadPhase);
// Finishing step of the find-new-contacts task. A pair equal to the one just
// applied is skipped, so with sorting on a pair found by several blocks
// makes one contact; without sorting the target refuses a pair that a
// contact made earlier in the merge already joins.
void FinishNewContactResults(const r2WorkerResults<r2ProxyPair>& results, INewContactTarget& contacts);

// The 2D physics job options: the settings copy the first 16 bytes of their
// job options block here when they are applied; byte 1 is the consistency switch.
inline constexpr int kPhysics2DJobOptionsSize = 16;
void SetPhysics2DJobOptions(const uint8_t options[kPhysics2DJobOptionsSize]);
bool GetPhysics2DUseConsistencySorting();
void ResetPhysics2DJobOptions();

// Runs the merge's sort job and returns once it completed. The default
// schedules it on the job queue with no dependency and waits; tests swap in
// their own to see what is scheduled.
using ResultSortJobRunner = void (*)(JobFunc job, void* userData);
void SetResultSortJobRunner(ResultSortJobRunner runner);
void ResetResultSortJobRunner();
