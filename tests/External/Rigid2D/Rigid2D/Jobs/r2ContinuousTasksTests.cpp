/*
 * Tests the continuous phase from the choice of the earliest impact up to whole steps with fast
 * bullets. The first tests feed the reduction and SolveTOI hand-made impact fractions, so the tie
 * and the cutoff are exact. The others step a world and judge it by the impact count, the
 * step-complete flag and where the bullets end up.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2TimeStep.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2WorldJobs.h"
#include "Runtime/Jobs/Jobs.h"
#include "r2JobTestScenes.h"

TEST(R2ContinuousTasksTest, OfBlocksWithEqualBestImpactsTheLowerBlockWins)
{
    // These addresses point to no contact and serve as identities to compare, so they must not be
    // dereferenced.
    r2Contact* const first = reinterpret_cast<r2Contact*>(0x10);
    r2Contact* const second = reinterpret_cast<r2Contact*>(0x20);
    const r2ImpactCandidate tie[] = {{nullptr, 1.0f}, {first, 0.5f}, {second, 0.5f}};
    EXPECT_EQ(r2ReduceImpactCandidates(tie, 3).contact, first);
    // A lower block wins ties alone: 0.5 in the second block beats 0.6 in the first.
    const r2ImpactCandidate later[] = {{first, 0.6f}, {second, 0.5f}};
    EXPECT_EQ(r2ReduceImpactCandidates(later, 2).contact, second);
    const r2ImpactCandidate none[] = {{nullptr, 1.0f}, {nullptr, 1.0f}};
    EXPECT_EQ(r2ReduceImpactCandidates(none, 2).contact, nullptr);
}

TEST(R2ContinuousTasksTest, AnImpactAtTheLastHandledFractionIsHandledAndALaterOneEndsThePhase)
{
    const float last = 1.0f - 10.0f * r2::kEpsilon;
    struct Case
    {
        float alpha;
        bool handled;
    };
    // nextafter gives the very next float above the limit, so the two cases lie on either side of
    // the cutoff with nothing between them.
    for (const Case c : {Case{last, true}, Case{std::nextafter(last, 2.0f), false}})
    {
        JobOptionsScope options(true);
        JobScene scene;
        // The box's near face is at x = 0.25 and the ball reaches 0.2. They do not touch, yet
        // their fattened boxes overlap, which is enough for a contact.
        scene.Box(r2_staticBody, r2Vec2(0.3f, 0.0f), 0.05f, 1.0f);
        scene.Ball(r2Vec2(0.0f, 0.0f), r2Vec2(1.0f, 0.0f), 0.2f, true);
        r2FindNewContactsOnJobs(*scene.world);
        ASSERT_EQ(scene.world->m_contactManager.m_continuousContacts.size(), 1u);
        r2Contact* contact = scene.world->m_contactManager.m_continuousContacts[0];
        // The flag marks m_toi as already computed, so SolveTOI takes the fraction given here and
        // does not work out its own.
        contact->m_flags |= r2Contact::kToiFlag;
        contact->m_toi = c.alpha;
        // Box2D drops cached impacts when SolveTOI starts from a completed step. Marking the step
        // incomplete keeps the prepared one.
        scene.world->m_stepComplete = false;
        r2TimeStep step;
        step.dt = 1.0f / 60.0f;
        step.inv_dt = 60.0f;

        scene.world->SolveTOI(step);

        EXPECT_EQ(contact->m_toiCount >= 1, c.handled) << c.alpha;
        EXPECT_TRUE(scene.world->m_stepComplete);
    }
}

TEST(R2ContinuousTasksTest, WithSubSteppingEachStepHandlesOneImpactAndTheNextGoesOnWithoutTheDiscreteSolve)
{
    JobOptionsScope options(true);
    JobScene scene;
    BuildBulletsAtWall(scene);
    scene.world->m_subStepping = true;
    int step = 0;
    while (scene.world->m_toiIslandCount == 0 && step++ < 60)
        scene.Step(1);
    ASSERT_EQ(scene.world->m_toiIslandCount, 1);
    EXPECT_FALSE(scene.world->m_stepComplete);
    // A discrete solve would overwrite the island count, so finding 99 again proves that the step
    // went straight on with the remaining impacts.
    scene.world->m_islandCount = 99;
    scene.Step(1);
    EXPECT_EQ(scene.world->m_islandCount, 99);
    EXPECT_LE(scene.world->m_toiIslandCount, 1);
}

TEST(R2ContinuousTasksTest, BulletsStopAtTheWallWithRealWorkers)
{
    CreateJobQueue("Rigid2D impact test", "Rigid2D worker", 8);
    {
        // The inner block destroys the world and resets the options while the job queue still
        // exists.
        JobOptionsScope options(true);
        r2GetSettings().jobOptions.m_FindNearestContactsPerJob = 1;
        JobScene scene;
        BuildBulletsAtWall(scene);
        // Eight more bullets at y from -4 to 3, all within the wall's height of -5 to 5, give the
        // search several contacts to split one a job.
        for (int i = 0; i < 8; ++i)
            scene.Ball(r2Vec2(0.0f, -4.0f + static_cast<float>(i)), r2Vec2(500.0f + 10.0f * static_cast<float>(i), 0.0f),
                       0.1f, true);
        scene.Step(60);
        for (r2Body* body = scene.world->GetBodyList(); body != nullptr; body = body->GetNext())
        {
            EXPECT_TRUE(body->GetType() != r2_dynamicBody || body->GetPosition().x < 5.0f) << BodyNumber(body);
        }
    }
    DestroyJobQueue();
}

TEST(R2ContinuousTasksTest, ABulletAmongMoreContactsThanAnImpactIslandHoldsIsStillStopped)
{
    JobOptionsScope options(true);
    JobScene scene;
    scene.world->m_gravity = r2Vec2(0.0f, 0.0f);
    scene.Box(r2_staticBody, r2Vec2(6.0f, 0.0f), 0.05f, 5.0f);
    // 40 small static boxes touching the bullet's rim: more than an impact island's 32 contacts.
    for (int i = 0; i < 40; ++i)
    {
        const float angle = 2.0f * r2::kPi * static_cast<float>(i) / 40.0f;
        scene.Box(r2_staticBody, r2Vec2(0.98f * std::cos(angle), 0.98f * std::sin(angle)), 0.03f, 0.03f);
    }
    r2Body* bullet = scene.Ball(r2Vec2(0.0f, 0.0f), r2Vec2(600.0f, 0.0f), 1.0f, true);
    int handled = 0;
    for (int step = 0; step < 5; ++step)
    {
        scene.Step(1);
        // Impacts are added up over the steps because the count is per step and the bullet may be
        // stopped in any of them.
        handled += scene.world->m_toiIslandCount;
    }
    EXPECT_GE(handled, 1);
    EXPECT_LT(bullet->GetPosition().x, 6.0f);
}
