#pragma once
// A physics kit back end for engine-side tests: every call that changes kit
// state is logged as one line ("World.Create", "Shape.SetSimulationFilterData"),
// nothing simulates, and shape pairs scripted on a world are run through the
// world's filter at each step, their answers kept for the test.
//
//     RecordingPhysicsKit kit;          // installed as the back end
//     kit.failFoundation = true;        // CreateFoundation answers null
//     ...
//     EXPECT_EQ(kit.Count("World.Create"), 1);
#include <string>
#include <vector>
#include "Platform/Physics/PhysicsKit.h"

struct RecordedPairAnswer
{
    uint16_t filterFlags = 0;
    uint16_t pairFlags = 0;
};

class RecordingPhysicsKit
{
public:
    RecordingPhysicsKit();
    ~RecordingPhysicsKit();
    RecordingPhysicsKit(const RecordingPhysicsKit&) = delete;
    RecordingPhysicsKit& operator=(const RecordingPhysicsKit&) = delete;

    static RecordingPhysicsKit* Current();
    void Log(std::string line) { calls.push_back(std::move(line)); }
    int Count(const std::string& call) const;

    // A pair of shapes the world's filter decides at every step; the answers
    // of the last step are kept in the world's order of scripting.
    static void ScriptPair(PhysicsKit::World& world, PhysicsKit::Shape& a, PhysicsKit::Shape& b);
    static const std::vector<RecordedPairAnswer>& LastAnswers(const PhysicsKit::World& world);
    // A joint whose kit joint carries the user data breaks: reported at the world's next fetch.
    static void BreakConstraint(PhysicsKit::World& world, void* jointUserData);
    // The descriptor a world was made with.
    static const PhysicsKit::WorldDescriptor& DescriptorOf(const PhysicsKit::World& world);
    // The regions added to a world.
    static const std::vector<PhysicsKit::Bounds>& RegionsOf(const PhysicsKit::World& world);

    bool failFoundation = false;
    bool failPhysics = false;
    // Actor creation and Actor::CreateShape answer null.
    bool failActors = false;
    bool failShapes = false;
    // What AddForce was handed, in order.
    struct Force
    {
        PhysicsKit::Vec3 force;
        PhysicsKit::ForceMode mode;
    };
    std::vector<Force> forces;
    // What the worlds' queries were handed, in order; they find nothing.
    std::vector<float> raycastDistances;
    std::vector<PhysicsKit::Geometry> overlapGeometries;
    std::vector<std::string> calls;
    int liveWorlds = 0;
    int liveMaterials = 0;
};
