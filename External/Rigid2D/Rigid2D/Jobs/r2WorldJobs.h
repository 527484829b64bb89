#pragma once
// The job-based phases of the world step. Each driver builds its tasks on
// the stepping thread, runs them, waits for them and applies what they
// collected; it returns only when every job it scheduled has finished.
// Merges, listener calls, contact creation and destruction, broad-phase
// changes and wake-ups all happen on the stepping thread.
#include <cstdint>

class r2Body;
class r2Contact;
class r2Island;
class r2World;
struct r2Sweep;
struct r2TimeStep;

// Whether the phase starting now runs on jobs; read anew at every phase.
bool r2UseJobsForPhase();

// Forces and torques of both body arrays to zero.
void r2ClearForcesOnJobs(r2World& world);
// Island flags of bodies, contacts and joints before the discrete solve;
// bodies also lose their hold-asleep flag.
void r2ClearIslandFlagsOnJobs(r2World& world);
// The contact update at the start of the step, over both contact arrays.
void r2CollideOnJobs(r2World& world);
// Sensor contacts updated once more at the solved positions.
void r2UpdateTriggerContactsOnJobs(r2World& world);
// New contacts from the proxies in the broad-phase's move buffer, which it empties.
void r2FindNewContactsOnJobs(r2World& world);
// Broad-phase boxes of the bodies the discrete solve moved.
void r2SynchronizeFixturesOnJobs(r2World& world);
// The discrete solve: islands gathered into batches by cost, each batch
// solved by its own chain of jobs while the next one is gathered; then
// post-solve reports, fixture synchronisation and new contacts. The world's
// island count counts batches.
void r2SolveOnJobs(r2World& world, const r2TimeStep& step);

// The continuous phase's pieces on jobs; the phase loop itself is the world's.
struct r2ImpactCandidate
{
    r2Contact* contact;
    float alpha;
};
// Island flags, hold-asleep flags, start fractions and cached impacts of the
// continuous phase, at the start of a complete step.
void r2ClearContinuousFlagsOnJobs(r2World& world);
// The continuous contact with the earliest impact; null with alpha 1 when none.
r2ImpactCandidate r2FindMinimumContactOnJobs(r2World& world);
// The blocks' best candidates in block order: only a strictly earlier one
// replaces the best so far, so a tie goes to the lower block.
r2ImpactCandidate r2ReduceImpactCandidates(const r2ImpactCandidate* blocks, int blockCount);
// Fixtures of an impact island's bodies after its sub-step, whose island
// flags go, with the cached impacts of their contacts.
void r2SynchronizeContinuousFixturesOnJobs(r2World& world, r2Body** bodies, int32_t bodyCount);
// The impact fraction of the contact for two sweeps that share the start
// fraction alpha0; 1 when they never touch.
float r2ContactImpactAlpha(const r2Contact* contact, const r2Sweep& sweepA, const r2Sweep& sweepB, float alpha0);
// Advances the sweep that starts earlier to the other's start fraction and
// returns that fraction.
float r2BringSweepsToOneStart(r2Sweep& sweepA, r2Sweep& sweepB);
// An impact island's positions moved over its sub-step dt and handed back
// to its bodies, in blocks of bodies.
void r2IntegrateIslandPositionsOnJobs(r2Island& island, float dt);
