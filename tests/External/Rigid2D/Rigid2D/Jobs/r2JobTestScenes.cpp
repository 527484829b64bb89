/*
 * Builds the small worlds the job tests run on and records their outcome in comparable form.
 * Bodies are numbered in creation order through their user data, and both Snapshot and the contact
 * log name bodies by that number, so two worlds built alike can be compared directly.
 * JobOptionsScope switches the process-wide job settings for as long as it lives.
 */
#include "r2JobTestScenes.h"
#include <algorithm>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2RevoluteJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2Task.h"
#include "Runtime/Jobs/Physics2DResultMerge.h"

JobScene::JobScene() : world(std::make_unique<r2World>(r2Vec2(0.0f, -10.0f))) {}

namespace
{
// The number itself is stored in the user data pointer, which is never dereferenced. The first
// body gets 0, and BodyNumber reads it back.
r2Body* NumberedBody(JobScene& scene, r2BodyDef& def)
{
    def.userData = reinterpret_cast<void*>(static_cast<intptr_t>(scene.bodyCount++));
    return scene.world->CreateBody(&def);
}
} // namespace

r2Body* JobScene::Box(r2BodyType type, r2Vec2 position, float halfWidth, float halfHeight, bool sensor)
{
    r2BodyDef def;
    def.type = type;
    def.position = position;
    r2Body* body = NumberedBody(*this, def);
    r2PolygonShape box;
    box.SetAsBox(halfWidth, halfHeight);
    r2FixtureDef fixture;
    // CreateFixture clones the shape, so the local one may go out of scope.
    fixture.shape = &box;
    fixture.density = 1.0f;
    fixture.isSensor = sensor;
    body->CreateFixture(&fixture);
    return body;
}

// The body is always dynamic. The bullet flag asks for continuous collision against other dynamic
// bodies as well as static ones.
r2Body* JobScene::Ball(r2Vec2 position, r2Vec2 velocity, float radius, bool bullet)
{
    r2BodyDef def;
    def.type = r2_dynamicBody;
    def.position = position;
    def.linearVelocity = velocity;
    def.bullet = bullet;
    r2Body* body = NumberedBody(*this, def);
    r2CircleShape circle;
    circle.m_radius = radius;
    r2FixtureDef fixture;
    fixture.shape = &circle;
    fixture.density = 1.0f;
    body->CreateFixture(&fixture);
    return body;
}

// This world's Step takes the iteration counts before the time step, and the velocity iterations
// are fixed at 8.
void JobScene::Step(int count, float dt, int positionIterations)
{
    for (int i = 0; i < count; ++i)
        world->Step(8, positionIterations, dt);
}

int BodyNumber(const r2Body* body)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(body->GetUserData()));
}

void LoggingListener::Log(const char* what, r2Contact* contact)
{
    const int a = BodyNumber(contact->GetFixtureA()->GetBody());
    const int b = BodyNumber(contact->GetFixtureB()->GetBody());
    // The smaller number goes first, so bodies 4 and 1 log as 1-4 whichever of them owns fixture
    // A.
    calls.push_back(std::string(what) + " " + std::to_string(std::min(a, b)) + "-" + std::to_string(std::max(a, b)));
}

std::vector<BodyState> Snapshot(const r2World& world)
{
    std::vector<BodyState> states;
    for (r2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        const size_t number = static_cast<size_t>(BodyNumber(body));
        // Body list order need not follow the numbers, so the vector grows to fit: meeting body 5
        // first resizes it to 6.
        if (states.size() <= number)
            states.resize(number + 1);
        states[number] = {body->GetPosition().x,  body->GetPosition().y, body->GetAngle(),
                          body->m_linearVelocity.x, body->m_linearVelocity.y, body->m_angularVelocity,
                          body->m_sleepTime,        body->m_flags};
    }
    return states;
}

// The switches live in two places, the solver's settings and the engine's Physics2D job options,
// and both must agree. The worker override then lets blocks split as if for that many workers
// without a job queue.
JobOptionsScope::JobOptionsScope(bool useJobs, bool sorting, int fakeWorkers)
{
    r2GetSettings().jobOptions.useMultithreading = useJobs ? 1 : 0;
    r2GetSettings().jobOptions.useConsistencySorting = sorting ? 1 : 0;
    uint8_t head[kPhysics2DJobOptionsSize] = {};
    head[0] = useJobs ? 1 : 0;
    head[1] = sorting ? 1 : 0;
    SetPhysics2DJobOptions(head);
    r2SetTaskWorkerCountOverride(fakeWorkers);
}

// Restores defaults, not the values found on entry, so ending a nested scope also undoes the outer
// one. Settings a test changed by hand are reset as well.
JobOptionsScope::~JobOptionsScope()
{
    r2ResetSettings();
    ResetPhysics2DJobOptions();
    r2SetTaskWorkerCountOverride(-1);
}

// Flips the solver's own switch and leaves the engine options and the worker override as the
// constructor set them.
void JobOptionsScope::SetUseJobs(bool useJobs)
{
    r2GetSettings().jobOptions.useMultithreading = useJobs ? 1 : 0;
}

// Boxes start at heights 0.5, 1.55, 2.6 and so on, with every second one shifted by 0.1 so that
// the stack is not perfectly symmetric.
void BuildStack(JobScene& scene)
{
    scene.Box(r2_staticBody, r2Vec2(0.0f, -0.5f), 10.0f, 0.5f);
    for (int i = 0; i < 5; ++i)
        scene.Box(r2_dynamicBody, r2Vec2(0.1f * static_cast<float>(i % 2), 0.5f + 1.05f * static_cast<float>(i)));
}

// The ball falls from y = 4 through the sensor, which spans 1.5 to 2.5, and on to the ground at 0,
// so contact with the sensor both begins and ends.
void BuildSensors(JobScene& scene)
{
    scene.Box(r2_staticBody, r2Vec2(0.0f, -0.5f), 10.0f, 0.5f);
    scene.Box(r2_staticBody, r2Vec2(0.0f, 2.0f), 2.0f, 0.5f, true);
    scene.Ball(r2Vec2(1.0f, 4.0f), r2Vec2(-1.0f, 0.0f), 0.3f);
}

void BuildJoints(JobScene& scene)
{
    r2Body* ground = scene.Box(r2_staticBody, r2Vec2(0.0f, 2.0f), 0.2f, 0.2f);
    r2Body* previous = ground;
    for (int i = 0; i < 3; ++i)
    {
        r2Body* link = scene.Box(r2_dynamicBody, r2Vec2(1.0f + static_cast<float>(i), 2.0f), 0.5f, 0.1f);
        r2RevoluteJointDef joint;
        joint.bodyA = previous;
        joint.bodyB = link;
        // The first link hangs from the ground body's centre, later ones from the previous link's
        // right end: link two at x = 2 has its left end at 1.5, where link one ends.
        joint.localAnchorA = previous == ground ? r2Vec2(0.0f, 0.0f) : r2Vec2(0.5f, 0.0f);
        joint.localAnchorB = r2Vec2(-0.5f, 0.0f);
        scene.world->CreateJoint(&joint);
        previous = link;
    }
    scene.Box(r2_staticBody, r2Vec2(0.0f, -0.5f), 10.0f, 0.5f);
}

// At 600 units a second the bullet covers 10 in a sixtieth of a second, twice the distance to the
// wall, so a discrete step alone would carry it past.
void BuildBulletsAtWall(JobScene& scene)
{
    scene.Box(r2_staticBody, r2Vec2(5.0f, 0.0f), 0.05f, 5.0f);
    scene.Ball(r2Vec2(0.0f, 0.0f), r2Vec2(600.0f, 0.0f), 0.1f, true);
}
