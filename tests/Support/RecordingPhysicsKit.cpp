/*
 * Stands in for the physics kit with in-memory fakes that store what they are given and do no
 * physics. Building a RecordingPhysicsKit sets a global pointer and installs the two factory
 * functions, through which the foundation, then physics, then materials, actors and worlds are
 * made. The fakes reach the kit through that pointer, both to log calls and to read the flags that
 * make creation fail. A test scripts pairs and broken constraints on a world, and Simulate and
 * FetchResults then work through them. The fakes live on the heap and delete themselves in
 * Release, so the order of releases matters where one holds a reference to another.
 */
#include "tests/Support/RecordingPhysicsKit.h"
#include <algorithm>

namespace RecordingPhysicsKitFakes
{
using namespace PhysicsKit;
// Null while no kit is installed, so each use tests it first. The last kit built holds the pointer
// and a destructor clears it whichever kit set it, so keep one kit alive at a time.
RecordingPhysicsKit* gRecordingKit = nullptr;

void Record(const char* call)
{
    // A fake that outlives the kit still works; its calls just go unlogged.
    if (gRecordingKit)
        gRecordingKit->Log(call);
}

class FakeFoundation final : public Foundation
{
public:
    // Both callbacks are held by reference and must outlive the foundation. The allocator is only
    // handed back on request; the fakes themselves come from plain new.
    FakeFoundation(AllocatorCallback& allocator, ErrorCallback& errors) : m_Allocator(allocator), m_Errors(errors) {}
    void SetErrorLevel(uint32_t mask) override
    {
        Record("Foundation.SetErrorLevel");
        m_Mask = mask;
    }
    uint32_t GetErrorLevel() const override { return m_Mask; }
    ErrorCallback& GetErrorCallback() override { return m_Errors; }
    AllocatorCallback& GetAllocatorCallback() override { return m_Allocator; }
    void Release() override
    {
        Record("Foundation.Release");
        delete this;
    }

private:
    AllocatorCallback& m_Allocator;
    ErrorCallback& m_Errors;
    uint32_t m_Mask = 0xFFFFFFFFu;
};

class FakeMaterial final : public PhysicsKit::Material
{
public:
    // The list belongs to the FakePhysics that makes the material. CreateMaterial adds the new
    // pointer to it, while Release takes it out again.
    FakeMaterial(std::vector<FakeMaterial*>& owner, float s, float d, float r) : m_Owner(owner), m_Static(s), m_Dynamic(d), m_Restitution(r)
    {
        if (gRecordingKit)
            ++gRecordingKit->liveMaterials;
    }
    void SetStaticFriction(float value) override { m_Static = value; }
    void SetDynamicFriction(float value) override { m_Dynamic = value; }
    void SetRestitution(float value) override { m_Restitution = value; }
    float GetStaticFriction() const override { return m_Static; }
    float GetDynamicFriction() const override { return m_Dynamic; }
    float GetRestitution() const override { return m_Restitution; }
    void Release() override
    {
        Record("Material.Release");
        // Leaving the owner's list before the delete keeps dangling pointers out of GetMaterials,
        // and it is also what lets the loop in FakePhysics::Release come to an end.
        m_Owner.erase(std::remove(m_Owner.begin(), m_Owner.end(), this), m_Owner.end());
        if (gRecordingKit)
            --gRecordingKit->liveMaterials;
        delete this;
    }

private:
    std::vector<FakeMaterial*>& m_Owner;
    float m_Static, m_Dynamic, m_Restitution;
};

class FakeShape final : public Shape
{
public:
    // The shape keeps a reference to its actor's own list so that Release can remove it there. It
    // doesn't add itself; FakeActor::CreateShape does that.
    FakeShape(Actor& actor, std::vector<Shape*>& actorShapes, const Geometry& geometry, PhysicsKit::Material& material, uint32_t flags)
        : m_Actor(actor), m_ActorShapes(actorShapes), m_Geometry(geometry), m_Material(&material), m_Flags(flags)
    {
    }
    const Geometry& GetGeometry() const override { return m_Geometry; }
    void SetGeometry(const Geometry& geometry) override { m_Geometry = geometry; }
    uint32_t GetFlags() const override { return m_Flags; }
    // Sets or clears the flag's bits and leaves the others alone: with flags 5, clearing flag 4
    // gives 5 & ~4 = 1. The cast makes the complement a 32-bit unsigned value.
    void SetFlag(ShapeFlag flag, bool value) override { m_Flags = value ? (m_Flags | flag) : (m_Flags & ~static_cast<uint32_t>(flag)); }
    void SetSimulationFilterData(const FilterData& data) override
    {
        Record("Shape.SetSimulationFilterData");
        m_Simulation = data;
    }
    FilterData GetSimulationFilterData() const override { return m_Simulation; }
    void SetQueryFilterData(const FilterData& data) override { m_Query = data; }
    FilterData GetQueryFilterData() const override { return m_Query; }
    void SetLocalPose(const Pose& pose) override { m_LocalPose = pose; }
    Pose GetLocalPose() const override { return m_LocalPose; }
    void SetContactOffset(float offset) override { m_ContactOffset = offset; }
    float GetContactOffset() const override { return m_ContactOffset; }
    void SetRestOffset(float offset) override { m_RestOffset = offset; }
    float GetRestOffset() const override { return m_RestOffset; }
    PhysicsKit::Material* GetMaterial() const override { return m_Material; }
    void SetMaterial(PhysicsKit::Material& material) override { m_Material = &material; }
    Actor* GetActor() const override { return &m_Actor; }
    // A box of no size at the actor's position; the geometry and the local pose play no part.
    Bounds GetWorldBounds(const Pose& actorPose) const override { return {actorPose.p, actorPose.p}; }
    bool Sweep(const Geometry&, const Pose&, const Vec3&, float, const Pose&, uint32_t, RaycastHit&) const override { return false; }
    void SetUserData(void* data) override { m_UserData = data; }
    void* GetUserData() const override { return m_UserData; }
    // Detaches from the actor, as the kit's shapes do.
    void Release() override
    {
        // The destructor of FakeActor counts on this erase: it releases the last shape until the
        // list is empty.
        m_ActorShapes.erase(std::remove(m_ActorShapes.begin(), m_ActorShapes.end(), this), m_ActorShapes.end());
        delete this;
    }

private:
    Actor& m_Actor;
    std::vector<Shape*>& m_ActorShapes;
    Geometry m_Geometry;
    PhysicsKit::Material* m_Material;
    uint32_t m_Flags;
    FilterData m_Simulation, m_Query;
    Pose m_LocalPose;
    float m_ContactOffset = 0.02f, m_RestOffset = 0.0f;
    void* m_UserData = nullptr;
};

// Static and dynamic actors share this code, with the kit interface to implement as the template
// argument. The shapes belong to the actor and go with it.
template <class Interface>
class FakeActor : public Interface
{
public:
    FakeActor(ActorType type, const Pose& pose) : m_Type(type), m_Pose(pose) {}
    ~FakeActor() override
    {
        // Each Release erases the shape from m_Shapes, so the loop takes the last one afresh every
        // time; an iterator over the list would be invalidated. The list is still alive here
        // because members are destroyed after the destructor's body.
        while (!m_Shapes.empty())
            m_Shapes.back()->Release();
    }
    ActorType GetType() const override { return m_Type; }
    void SetUserData(void* data) override { m_UserData = data; }
    void* GetUserData() const override { return m_UserData; }
    Pose GetGlobalPose() const override { return m_Pose; }
    void SetGlobalPose(const Pose& pose) override { m_Pose = pose; }
    Shape* CreateShape(const Geometry& geometry, PhysicsKit::Material& material, uint32_t flags) override
    {
        // Tested before anything is allocated, so a refused shape leaves the actor's list as it
        // was.
        if (gRecordingKit && gRecordingKit->failShapes)
            return nullptr;
        m_Shapes.push_back(new FakeShape(*this, m_Shapes, geometry, material, flags));
        return m_Shapes.back();
    }
    uint32_t GetShapeCount() const override { return static_cast<uint32_t>(m_Shapes.size()); }
    // An index past the end answers null, so reading beyond GetShapeCount does no harm.
    Shape* GetShape(uint32_t index) const override { return index < m_Shapes.size() ? m_Shapes[index] : nullptr; }
    Bounds GetWorldBounds() const override { return {m_Pose.p, m_Pose.p}; }
    World* GetWorld() const override { return m_World; }
    void Release() override
    {
        // The world must drop its pointer before the actor is deleted. RemoveActor also logs, so
        // releasing an actor that is in a world leaves a "World.RemoveActor" line, and releasing
        // one that is in none leaves nothing.
        if (m_World)
            m_World->RemoveActor(*this);
        delete this;
    }
    // Public because WithActorWorld hands it out for the world to write. Null means the actor is
    // in no world.
    World* m_World = nullptr;

private:
    ActorType m_Type;
    Pose m_Pose;
    void* m_UserData = nullptr;
    std::vector<Shape*> m_Shapes;
};

using FakeStaticActor = FakeActor<StaticActor>;

class FakeDynamicActor final : public FakeActor<DynamicActor>
{
public:
    explicit FakeDynamicActor(const Pose& pose) : FakeActor(ActorType::kDynamic, pose) {}
    void SetBodyFlag(BodyFlag flag, bool value) override { m_Flags = value ? (m_Flags | flag) : (m_Flags & ~static_cast<uint32_t>(flag)); }
    uint32_t GetBodyFlags() const override { return m_Flags; }
    // The target becomes the pose at once, without waiting for a step, so no target is ever
    // pending and GetKinematicTarget answers false without touching its argument.
    void SetKinematicTarget(const Pose& target) override { SetGlobalPose(target); }
    bool GetKinematicTarget(Pose&) const override { return false; }
    Vec3 GetLinearVelocity() const override { return m_Linear; }
    void SetLinearVelocity(const Vec3& v) override { m_Linear = v; }
    Vec3 GetAngularVelocity() const override { return m_Angular; }
    void SetAngularVelocity(const Vec3& v) override { m_Angular = v; }
    void SetMaxAngularVelocity(float speed) override { m_MaxAngular = speed; }
    float GetMaxAngularVelocity() const override { return m_MaxAngular; }
    void SetMass(float mass) override { m_Mass = mass; }
    float GetMass() const override { return m_Mass; }
    void SetMassSpaceInertiaTensor(const Vec3& inertia) override { m_Inertia = inertia; }
    Vec3 GetMassSpaceInertiaTensor() const override { return m_Inertia; }
    void SetCMassLocalPose(const Pose& pose) override { m_MassFrame = pose; }
    Pose GetCMassLocalPose() const override { return m_MassFrame; }
    // Only the mass changes; the inertia stays at 1, 1, 1 or whatever SetMassSpaceInertiaTensor
    // last stored.
    void SetMassAndUpdateInertia(float mass) override { m_Mass = mass; }
    void SetLinearDamping(float d) override { m_LinearDamping = d; }
    float GetLinearDamping() const override { return m_LinearDamping; }
    void SetAngularDamping(float d) override { m_AngularDamping = d; }
    float GetAngularDamping() const override { return m_AngularDamping; }
    void SetSleepThreshold(float t) override { m_Sleep = t; }
    float GetSleepThreshold() const override { return m_Sleep; }
    bool IsSleeping() const override { return m_Sleeping; }
    void WakeUp() override { m_Sleeping = false; }
    void PutToSleep() override { m_Sleeping = true; }
    void SetSolverIterationCounts(uint32_t p, uint32_t v) override { m_Position = p, m_Velocity = v; }
    void GetSolverIterationCounts(uint32_t& p, uint32_t& v) const override { p = m_Position, v = m_Velocity; }
    void AddForce(const Vec3& force, ForceMode mode) override
    {
        // The force goes to the kit's list and not into the velocity, so GetLinearVelocity still
        // answers what was last set.
        Record("DynamicActor.AddForce");
        if (gRecordingKit)
            gRecordingKit->forces.push_back({force, mode});
    }
    // Only the call is logged; the torque and its mode are not kept.
    void AddTorque(const Vec3&, ForceMode) override { Record("DynamicActor.AddTorque"); }
    void ClearForce() override {}
    void ClearTorque() override {}

private:
    uint32_t m_Flags = 0;
    Vec3 m_Linear, m_Angular, m_Inertia{1, 1, 1};
    float m_MaxAngular = 7.0f, m_Mass = 1.0f, m_LinearDamping = 0.0f, m_AngularDamping = 0.05f, m_Sleep = 0.005f;
    Pose m_MassFrame;
    bool m_Sleeping = false;
    uint32_t m_Position = 4, m_Velocity = 1;
};

// Gives the visitor a reference to the actor's world pointer, so it can set it as well as read it.
// The downcasts hold because FakePhysics makes FakeStaticActor with kStatic and FakeDynamicActor
// passes kDynamic; an actor from another back end must not come here.
template <class Visitor>
void WithActorWorld(Actor& actor, Visitor visit)
{
    if (actor.GetType() == ActorType::kStatic)
        visit(static_cast<FakeStaticActor&>(actor).m_World);
    else
        visit(static_cast<FakeDynamicActor&>(actor).m_World);
}

// The state is public so that RecordingPhysicsKit's static functions can script the world and read
// it back. Actors are listed but not owned.
class FakeWorld final : public World
{
public:
    explicit FakeWorld(const WorldDescriptor& descriptor) : descriptor(descriptor)
    {
        if (gRecordingKit)
            ++gRecordingKit->liveWorlds;
    }
    void AddActor(Actor& actor) override
    {
        Record("World.AddActor");
        WithActorWorld(actor, [this](World*& world) { world = this; });
        // The actor type is the index into the two lists, which relies on its values being 0 and
        // 1. Nothing looks for duplicates: an actor added twice is counted twice, and one
        // RemoveActor takes out both entries.
        actors[static_cast<int>(actor.GetType())].push_back(&actor);
    }
    void RemoveActor(Actor& actor) override
    {
        Record("World.RemoveActor");
        WithActorWorld(actor, [](World*& world) { world = nullptr; });
        auto& list = actors[static_cast<int>(actor.GetType())];
        list.erase(std::remove(list.begin(), list.end(), &actor), list.end());
    }
    uint32_t GetActorCount(ActorType type) const override { return static_cast<uint32_t>(actors[static_cast<int>(type)].size()); }
    uint32_t GetActors(ActorType type, Actor** buffer, uint32_t capacity, uint32_t start) const override
    {
        const auto& list = actors[static_cast<int>(type)];
        uint32_t written = 0;
        // Reads one page of the list: with 5 actors, start 3 and capacity 4, it writes actors 3
        // and 4 and returns 2. A start at or past the end returns 0 and leaves the buffer alone.
        for (uint32_t i = start; i < list.size() && written < capacity; ++i)
            buffer[written++] = list[i];
        return written;
    }
    void SetGravity(const Vec3& gravity) override
    {
        Record("World.SetGravity");
        // Written into the world's copy of the descriptor, so DescriptorOf shows the latest
        // gravity, not the one at creation. The bounce threshold below works the same way.
        descriptor.gravity = gravity;
    }
    Vec3 GetGravity() const override { return descriptor.gravity; }
    void SetBounceThresholdVelocity(float velocity) override
    {
        Record("World.SetBounceThresholdVelocity");
        descriptor.bounceThresholdVelocity = velocity;
    }
    float GetBounceThresholdVelocity() const override { return descriptor.bounceThresholdVelocity; }
    void SetFrictionType(int32_t type) override { frictionType = type; }
    int32_t GetFrictionType() const override { return frictionType; }
    uint32_t GetFlags() const override { return descriptor.flags; }
    BroadPhaseKind GetBroadPhaseKind() const override { return descriptor.broadPhase; }
    uint32_t AddBroadPhaseRegion(const Bounds& bounds) override
    {
        regions.push_back(bounds);
        // The handle is the region's position in the list. It stays valid because
        // RemoveBroadPhaseRegion refuses every request.
        return static_cast<uint32_t>(regions.size() - 1);
    }
    bool RemoveBroadPhaseRegion(uint32_t) override { return false; }
    uint32_t GetBroadPhaseRegionCount() const override { return static_cast<uint32_t>(regions.size()); }
    WorldStatistics GetStatistics() const override
    {
        WorldStatistics statistics;
        statistics.staticActors = GetActorCount(ActorType::kStatic);
        statistics.dynamicActors = GetActorCount(ActorType::kDynamic);
        return statistics;
    }
    void Simulate(float, Task* completion) override
    {
        Record("World.Simulate");
        // Cleared at the start of each step, so LastAnswers covers one step only. The step's
        // duration is not used.
        answers.clear();
        for (const auto& pair : pairs)
        {
            RecordedPairAnswer answer;
            // Of the shape's flags only the trigger flag reaches the filter, as its object
            // attribute; any other shape gives 0.
            auto attributes = [](const Shape& shape) { return (shape.GetFlags() & kShapeTrigger) ? uint32_t(kFilterObjectTrigger) : 0u; };
            // Without a filter the answer keeps its zeros but is still stored, so answer i belongs
            // to scripted pair i either way.
            if (descriptor.filter)
                answer.filterFlags = descriptor.filter(attributes(*pair.first), pair.first->GetSimulationFilterData(), attributes(*pair.second),
                                                       pair.second->GetSimulationFilterData(), answer.pairFlags);
            answers.push_back(answer);
        }
        // The completion task runs inside Simulate, on the caller's thread, after all the answers
        // are in place.
        if (completion)
            completion->Run();
    }
    bool FetchResults(bool) override
    {
        Record("World.FetchResults");
        std::vector<BrokenConstraint> broken;
        // Taking the list out first reports each break once, and a break scripted from within the
        // callback waits for the next fetch. With no callback set, the pending breaks are dropped.
        broken.swap(brokenConstraints);
        if (eventCallback && !broken.empty())
            eventCallback->OnConstraintBreak(broken.data(), static_cast<uint32_t>(broken.size()));
        // Results count as ready at once, whether or not the caller asked to block.
        return true;
    }
    void SetSimulationEventCallback(SimulationEventCallback* callback) override { eventCallback = callback; }
    SimulationEventCallback* GetSimulationEventCallback() const override { return eventCallback; }
    void Raycast(const Vec3&, const Vec3&, float distance, RaycastHitCallback& hits, uint32_t, const QueryFilterData&,
                 QueryFilterCallback*) const override
    {
        Record("World.Raycast");
        if (gRecordingKit)
            gRecordingKit->raycastDistances.push_back(distance);
        // The hit buffer is the caller's and may hold an earlier result, so the block flag is
        // cleared. FinalizeQuery is called even though nothing was found, so code that does its
        // work there still runs.
        hits.hasBlock = false;
        hits.FinalizeQuery();
    }
    void Overlap(const Geometry& geometry, const Pose&, OverlapHitCallback& hits, const QueryFilterData&, QueryFilterCallback*) const override
    {
        Record("World.Overlap");
        if (gRecordingKit)
            gRecordingKit->overlapGeometries.push_back(geometry);
        hits.hasBlock = false;
        hits.FinalizeQuery();
    }
    void Sweep(const Geometry&, const Pose&, const Vec3&, float, SweepHitCallback& hits, uint32_t, const QueryFilterData&,
               QueryFilterCallback*) const override
    {
        // Unlike rays and overlaps, a sweep leaves only its log line; none of its arguments are
        // kept.
        Record("World.Sweep");
        hits.hasBlock = false;
        hits.FinalizeQuery();
    }
    // Actors still listed keep pointing at this world, and their own Release would call it. Remove
    // or release them before the world goes.
    void Release() override
    {
        Record("World.Release");
        if (gRecordingKit)
            --gRecordingKit->liveWorlds;
        delete this;
    }

    WorldDescriptor descriptor;
    SimulationEventCallback* eventCallback = nullptr;
    int32_t frictionType = 0;
    std::vector<Bounds> regions;
    std::vector<Actor*> actors[2];
    // Raw pointers that stay when a shape is released, so the shapes of a scripted pair must live
    // until the world's last Simulate.
    std::vector<std::pair<Shape*, Shape*>> pairs;
    std::vector<RecordedPairAnswer> answers;
    std::vector<BrokenConstraint> brokenConstraints;
};

// Owns the materials only. Worlds and actors are not tracked, and whoever asked for them must
// release them.
class FakePhysics final : public Physics
{
public:
    explicit FakePhysics(Foundation& foundation) : m_Foundation(foundation) {}
    Foundation& GetFoundation() override { return m_Foundation; }
    const TolerancesScale& GetTolerancesScale() const override { return m_Scale; }
    PhysicsKit::Material* CreateMaterial(float s, float d, float r) override
    {
        Record("Physics.CreateMaterial");
        // The material gets a reference to this very list, which stays put because the object
        // lives on the heap until its Release.
        m_Materials.push_back(new FakeMaterial(m_Materials, s, d, r));
        return m_Materials.back();
    }
    uint32_t GetMaterialCount() const override { return static_cast<uint32_t>(m_Materials.size()); }
    uint32_t GetMaterials(PhysicsKit::Material** buffer, uint32_t capacity) const override
    {
        // Never writes more than the buffer holds: 5 materials and a capacity of 3 copy the first
        // 3 and return 3.
        const uint32_t count = std::min<uint32_t>(capacity, static_cast<uint32_t>(m_Materials.size()));
        std::copy(m_Materials.begin(), m_Materials.begin() + count, buffer);
        return count;
    }
    World* CreateWorld(const WorldDescriptor& descriptor) override
    {
        Record("World.Create");
        return new FakeWorld(descriptor);
    }
    StaticActor* CreateStaticActor(const Pose& pose) override
    {
        // The condition covers the whole left side: null only when a kit is installed and asks for
        // failure. Neither kind of actor creation is logged.
        return gRecordingKit && gRecordingKit->failActors ? nullptr : new FakeStaticActor(ActorType::kStatic, pose);
    }
    DynamicActor* CreateDynamicActor(const Pose& pose) override
    {
        return gRecordingKit && gRecordingKit->failActors ? nullptr : new FakeDynamicActor(pose);
    }
    void Release() override
    {
        Record("Physics.Release");
        // Materials the caller left over are released here, so their "Material.Release" lines come
        // after "Physics.Release" and liveMaterials falls accordingly. Such pointers must not be
        // used afterwards.
        while (!m_Materials.empty())
            m_Materials.back()->Release();
        delete this;
    }

private:
    Foundation& m_Foundation;
    TolerancesScale m_Scale;
    std::vector<FakeMaterial*> m_Materials;
};

Foundation* CreateFakeFoundation(AllocatorCallback& allocator, ErrorCallback& errors)
{
    // Logged before the failure test, so Count includes attempts that answered null.
    // CreateFakePhysics does the same.
    Record("Foundation.Create");
    if (gRecordingKit && gRecordingKit->failFoundation)
        return nullptr;
    return new FakeFoundation(allocator, errors);
}

Physics* CreateFakePhysics(Foundation& foundation, const TolerancesScale&)
{
    Record("Physics.Create");
    if (gRecordingKit && gRecordingKit->failPhysics)
        return nullptr;
    return new FakePhysics(foundation);
}

// The back end is installed by address, so this object has static lifetime and outlives every kit
// that points to it.
const BackEnd kRecordingBackEnd{&CreateFakeFoundation, &CreateFakePhysics};
} // namespace RecordingPhysicsKitFakes

namespace fakes = RecordingPhysicsKitFakes;

RecordingPhysicsKit::RecordingPhysicsKit()
{
    // Set before the back end is installed, so the first call through it already finds a kit to
    // log to and flags to read.
    fakes::gRecordingKit = this;
    PhysicsKit::SetBackEnd(&fakes::kRecordingBackEnd);
}

RecordingPhysicsKit::~RecordingPhysicsKit()
{
    // The back end goes first, so new objects can't be made through it once the recording pointer
    // is cleared.
    PhysicsKit::SetBackEnd(nullptr);
    fakes::gRecordingKit = nullptr;
}

RecordingPhysicsKit* RecordingPhysicsKit::Current()
{
    return fakes::gRecordingKit;
}

int RecordingPhysicsKit::Count(const std::string& call) const
{
    // Compares whole lines, so "World" does not match "World.Create".
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

void RecordingPhysicsKit::ScriptPair(PhysicsKit::World& world, PhysicsKit::Shape& a, PhysicsKit::Shape& b)
{
    // The cast requires a world made by this back end, as it does in the functions below. A pair
    // scripted twice is filtered twice and gets two answers.
    static_cast<fakes::FakeWorld&>(world).pairs.push_back({&a, &b});
}

void RecordingPhysicsKit::BreakConstraint(PhysicsKit::World& world, void* jointUserData)
{
    PhysicsKit::BrokenConstraint broken;
    broken.userData = jointUserData;
    // Only queued here. The other fields of the record keep their defaults, and the event callback
    // sees it at FetchResults.
    static_cast<fakes::FakeWorld&>(world).brokenConstraints.push_back(broken);
}

const std::vector<RecordedPairAnswer>& RecordingPhysicsKit::LastAnswers(const PhysicsKit::World& world)
{
    // A reference to the world's own list: the next Simulate overwrites it and the world's Release
    // ends it. It is empty before the first step.
    return static_cast<const fakes::FakeWorld&>(world).answers;
}

const PhysicsKit::WorldDescriptor& RecordingPhysicsKit::DescriptorOf(const PhysicsKit::World& world)
{
    return static_cast<const fakes::FakeWorld&>(world).descriptor;
}

const std::vector<PhysicsKit::Bounds>& RecordingPhysicsKit::RegionsOf(const PhysicsKit::World& world)
{
    return static_cast<const fakes::FakeWorld&>(world).regions;
}
