#pragma once
// The job-based phases of the world step. Each driver builds its tasks on
// the stepping thread, runs them, waits for them and applies what they
// collected; it returns only when every job it scheduled has finished.
// Merges, listener calls, contact creation and destruction, broad-phase
// changes and wake-ups all happen on the stepping thread.
class r2World;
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
