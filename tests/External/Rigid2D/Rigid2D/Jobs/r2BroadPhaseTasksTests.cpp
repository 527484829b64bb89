/*
 * Checks the job versions of new-contact search and fixture synchronization through the broad
 * phase's move buffer, which the first drains and the second fills. Body creation also buffers
 * proxies, so the synchronization tests clear the buffer after building their scene. They then
 * displace bodies with SolvedMove, run the pass and compare the buffer with the proxies that
 * should have moved.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <utility>
#include <vector>
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2WorldJobs.h"
#include "r2JobTestScenes.h"

namespace
{
// Returns a copy, so a later pass or clear cannot change what a test compares.
std::vector<int32_t> MoveBuffer(const r2World& world)
{
    const dynamic_array<int32_t>& moved = world.m_contactManager.m_broadPhase.GetMoveBuffer();
    return std::vector<int32_t>(moved.begin(), moved.end());
}

// Reads the first proxy of the newest fixture, so the body must have a fixture.
int32_t ProxyId(const r2Body* body)
{
    return body->GetFixtureList()->m_proxies[0].proxyId;
}

// Moves a body as a solve would: the sweep starts where it was and ends dx further.
void SolvedMove(r2Body* body, float dx)
{
    // Synchronization passes over bodies without the island flag, as the last test shows with an
    // unflagged body moved by 3.
    body->m_flags |= r2Body::kIslandFlag;
    body->m_sweep.c0 = body->m_sweep.c;
    body->m_sweep.a0 = body->m_sweep.a;
    body->m_sweep.c.x += dx;
    // The body's transform must follow the sweep's new centre, since the end box is computed from
    // it.
    body->SynchronizeTransform();
}
} // namespace

TEST(R2BroadPhaseTasksTest, MovedProxiesInTwoBlocksMakeOneContactAndThePassEmptiesTheMoveBuffer)
{
    struct Case
    {
        bool sorting;
        float gap;
        int contacts;
    };
    for (const Case c : {Case{false, 0.5f, 1}, Case{true, 0.5f, 1}, Case{false, 5.0f, 0}, Case{true, 5.0f, 0}})
    {
        JobOptionsScope options(true, c.sorting, 3);
        // One buffer entry a job puts the two boxes in separate blocks, so the same pair can turn
        // up from both sides and still has to give one contact.
        r2GetSettings().jobOptions.m_NewContactsPerJob = 1;
        JobScene scene;
        scene.Box(r2_dynamicBody, r2Vec2(0.0f, 0.0f));
        scene.Box(r2_dynamicBody, r2Vec2(c.gap, 0.0f));
        // Adds an entry that names no proxy. With the two boxes' own entries this makes the 3
        // asserted below, and the pass must skip it.
        scene.world->m_contactManager.m_broadPhase.TouchProxy(r2BroadPhase::e_nullProxy);
        ASSERT_EQ(MoveBuffer(*scene.world).size(), 3u);

        r2FindNewContactsOnJobs(*scene.world);

        EXPECT_EQ(scene.world->m_contactManager.m_contactCount, c.contacts) << c.sorting << " " << c.gap;
        EXPECT_TRUE(MoveBuffer(*scene.world).empty()) << c.sorting << " " << c.gap;
    }
}

TEST(R2BroadPhaseTasksTest, WithSortingProxiesMoveInAscendingIdWhateverTheBodyOrder)
{
    for (const bool sorting : {false, true})
    {
        JobOptionsScope options(true, sorting, 3);
        r2GetSettings().jobOptions.m_SyncDiscreteFixturesPerJob = 1;
        JobScene scene;
        std::vector<r2Body*> bodies;
        for (int i = 0; i < 5; ++i)
            bodies.push_back(scene.Box(r2_dynamicBody, r2Vec2(10.0f * static_cast<float>(i), 0.0f)));
        // The body array in the reverse of creation, and so of proxy id.
        dynamic_array<r2Body*>& array = scene.world->m_bodies;
        for (int i = 0; i < 5; ++i)
        {
            array[static_cast<size_t>(i)] = bodies[static_cast<size_t>(4 - i)];
            // The stored index has to agree with the body's new slot: bodies[4] goes to slot 0 and
            // takes index 0.
            array[static_cast<size_t>(i)]->m_arrayIndex = i;
        }
        scene.world->m_contactManager.m_broadPhase.ClearMoveBuffer();
        for (r2Body* body : bodies)
            SolvedMove(body, 3.0f);

        r2SynchronizeFixturesOnJobs(*scene.world);

        std::vector<int32_t> expected;
        // Without sorting, ids are expected in body array order, which is descending here. Sorting
        // turns the same ids ascending.
        for (const r2Body* body : array)
            expected.push_back(ProxyId(body));
        if (sorting)
            std::sort(expected.begin(), expected.end());
        EXPECT_EQ(MoveBuffer(*scene.world), expected) << sorting;
    }
}

TEST(R2BroadPhaseTasksTest, ASolvedBodyThatStaysInsideItsFatBoxMovesNothing)
{
    JobOptionsScope options(true);
    JobScene scene;
    r2Body* still = scene.Box(r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2Body* unsolved = scene.Box(r2_dynamicBody, r2Vec2(10.0f, 0.0f));
    scene.world->m_contactManager.m_broadPhase.ClearMoveBuffer();
    // Two separate reasons keep the buffer empty: this body is flagged but moves just 0.01, while
    // the other goes 3 units without the flag.
    SolvedMove(still, 0.01f);
    unsolved->m_sweep.c.x += 3.0f;
    unsolved->SynchronizeTransform();

    r2SynchronizeFixturesOnJobs(*scene.world);

    EXPECT_TRUE(MoveBuffer(*scene.world).empty());
}
