#pragma once
// Small 2D scenes for the job-based step: builders, a listener that logs its
// calls by body number, a snapshot of every body's state, and a scope that
// sets the job options and puts everything back afterwards.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"

// Bodies are numbered by creation, through their user data.
struct JobScene
{
    JobScene();
    r2Body* Box(r2BodyType type, r2Vec2 position, float halfWidth = 0.5f, float halfHeight = 0.5f,
                bool sensor = false);
    r2Body* Ball(r2Vec2 position, r2Vec2 velocity, float radius = 0.1f, bool bullet = false);
    void Step(int count, float dt = 1.0f / 60.0f, int positionIterations = 3);

    std::unique_ptr<r2World> world;
    int bodyCount = 0;
};

int BodyNumber(const r2Body* body);

// Logs "Begin 0-1", "Pre 0-1", "End 0-1", "Post 0-1" with the contact's body numbers.
class LoggingListener final : public r2ContactListener
{
public:
    void BeginContact(r2Contact* contact) override { Log("Begin", contact); }
    void EndContact(r2Contact* contact) override { Log("End", contact); }
    void PreSolve(r2Contact* contact, const r2Manifold*) override { Log("Pre", contact); }
    void PostSolve(r2Contact* contact, const r2ContactImpulse*) override { Log("Post", contact); }

    std::vector<std::string> calls;

private:
    void Log(const char* what, r2Contact* contact);
};

// Position, angle, velocities, flags and sleep time of each body, by number.
struct BodyState
{
    float x, y, angle, vx, vy, w, sleepTime;
    uint16_t flags;
    bool operator==(const BodyState&) const = default;
};
std::vector<BodyState> Snapshot(const r2World& world);

// Job options for one test; the destructor restores the defaults, the
// splitting worker count and the merge's sorting switch.
class JobOptionsScope
{
public:
    JobOptionsScope(bool useJobs, bool sorting = false, int fakeWorkers = -1);
    ~JobOptionsScope();
    void SetUseJobs(bool useJobs);
};

// The scenes the serial and the job path must step alike.
using SceneBuilder = void (*)(JobScene& scene);
void BuildStack(JobScene& scene);
void BuildSensors(JobScene& scene);
void BuildJoints(JobScene& scene);
void BuildBulletsAtWall(JobScene& scene);
