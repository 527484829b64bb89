#pragma once
// The plain values the physics kit passes: vectors, poses, bounds, geometry,
// filter data, the flag words of shapes, pairs and worlds, and the callback
// objects the engine hands the kit for its errors, its memory and its tasks.
#include <cstddef>
#include <cstdint>

namespace PhysicsKit
{
struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Quat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// A rigid transform: rotation q, then translation p.
struct Pose
{
    Quat q;
    Vec3 p;
};

struct Bounds
{
    Vec3 minimum;
    Vec3 maximum;
};

// Length, mass and speed scales the kit's tolerances follow.
struct TolerancesScale
{
    float length = 1.0f;
    float mass = 1000.0f;
    float speed = 10.0f;
};

enum class GeometryType : int32_t
{
    kSphere = 0,
    kCapsule = 2,
    kBox = 3,
    kConvexMesh = 4,
    kTriangleMesh = 5,
    kHeightField = 6,
};

class KitMesh;

// A shape's geometry: the box's half extents, the sphere's radius, the
// capsule's radius and half height (along the shape's local X axis), a
// mesh's kit mesh (a ConvexMesh, TriangleMesh or HeightField, which the
// shape holds while it lives) and the scale its vertices take; a height
// field's scale is (row spacing, height per unit, column spacing).
struct Geometry
{
    GeometryType type = GeometryType::kBox;
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};
    float radius = 0.5f;
    float halfHeight = 0.5f;
    KitMesh* mesh = nullptr;
    Vec3 meshScale{1.0f, 1.0f, 1.0f};
};

// Four 32-bit words the engine writes on a shape and the filter reads.
struct FilterData
{
    uint32_t word0 = 0, word1 = 0, word2 = 0, word3 = 0;
};

// Error codes of the error callback.
enum ErrorCode : int32_t
{
    kErrorNone = 0,
    kErrorDebugInfo = 1,
    kErrorDebugWarning = 2,
    kErrorInvalidParameter = 4,
    kErrorInvalidOperation = 8,
    kErrorOutOfMemory = 16,
    kErrorInternal = 32,
    kErrorAbort = 64,
    kErrorPerfWarning = 128,
    kErrorAll = -1,
};

// Shape flags.
enum ShapeFlag : uint32_t
{
    kShapeSimulation = 1u << 0,
    kShapeSceneQuery = 1u << 1,
    kShapeTrigger = 1u << 2,
    kShapeVisualization = 1u << 3,
};

// Object attributes the filter function sees.
enum FilterObjectFlag : uint32_t
{
    kFilterObjectKinematic = 1u << 4,
    kFilterObjectTrigger = 1u << 5,
};

// Pair flags the filter function answers (16 bits).
enum PairFlag : uint16_t
{
    kPairSolveContact = 1u << 0,
    kPairModifyContacts = 1u << 1,
    kPairNotifyTouchFound = 1u << 2,
    kPairNotifyTouchPersists = 1u << 3,
    kPairNotifyTouchLost = 1u << 4,
    kPairNotifyTouchCcd = 1u << 5,
    kPairNotifyThresholdForceFound = 1u << 6,
    kPairNotifyContactPoints = 1u << 9,
    kPairDetectDiscreteContact = 1u << 10,
    kPairDetectCcdContact = 1u << 11,
};

// Filter flags: what happens to the pair.
enum FilterFlag : uint16_t
{
    kFilterDefault = 0,
    kFilterKill = 1u << 0,
    kFilterSuppress = 1u << 1,
};

// Decides for a pair of shapes whether and how contacts are made.
using FilterFunction = uint16_t (*)(uint32_t attributes0, const FilterData& data0, uint32_t attributes1, const FilterData& data1,
                                    uint16_t& pairFlags);

enum class BroadPhaseKind : int32_t
{
    kSweepAndPrune = 0,
    kMultiBoxPruning = 1,
};

// World flags.
enum WorldFlag : uint32_t
{
    kWorldEnableActiveActors = 1u << 0,
    kWorldEnableCcd = 1u << 2,
    kWorldAdaptiveForce = 1u << 4,
    kWorldKinematicStaticPairs = 1u << 5,
    kWorldKinematicPairs = 1u << 6,
    kWorldEnablePcm = 1u << 9,
    kWorldTriggerTriggerReports = 1u << 16,
    kWorldEnhancedDeterminism = 1u << 20,
};

// Rigid-body flags of a dynamic actor.
enum BodyFlag : uint32_t
{
    kBodyKinematic = 1u << 0,
    kBodyEnableCcd = 1u << 2,
    // The world's gravity does not act on the actor.
    kBodyDisableGravity = 1u << 3,
};

// How AddForce and AddTorque read their vector.
enum class ForceMode : int32_t
{
    kForce = 0,
    kImpulse = 1,
    kVelocityChange = 2,
    kAcceleration = 3,
};

enum class ActorType : int32_t
{
    kStatic = 0,
    kDynamic = 1,
};

// One contact point of a reported shape pair: the normal points from the
// pair's second shape towards its first; impulse is what the solver applied
// at the point in the step.
struct ContactPoint
{
    Vec3 position;
    Vec3 normal;
    float separation = 0.0f;
    Vec3 impulse;
};

// Flags of a reported pair's header and of its pairs: which side was removed
// from the world (or released) since the last step. A removed object's
// address is only a key; it must not be used.
enum ReportRemovedFlag : uint32_t
{
    kRemovedFirst = 1u << 0,
    kRemovedSecond = 1u << 1,
};

class Actor;
class Shape;

struct ContactPairHeader
{
    Actor* actors[2] = {nullptr, nullptr};
    uint32_t removed = 0;
};

// events holds the pair flags kPairNotifyTouchFound, kPairNotifyTouchPersists
// and kPairNotifyTouchLost of the step; points are given only when the pair's
// flags ask for kPairNotifyContactPoints.
struct ContactPair
{
    Shape* shapes[2] = {nullptr, nullptr};
    uint32_t events = 0;
    uint32_t removed = 0;
    const ContactPoint* points = nullptr;
    uint32_t pointCount = 0;
};

// status is kPairNotifyTouchFound or kPairNotifyTouchLost.
struct TriggerPair
{
    Shape* triggerShape = nullptr;
    Shape* otherShape = nullptr;
    uint32_t status = 0;
    uint32_t removed = 0;
};

// A joint the solver broke in the step, by the user data of its kit joint.
struct BrokenConstraint
{
    void* userData = nullptr;
};

// Receives a world's reports on the thread that fetches the step's results,
// inside FetchResults. Pairs removed between steps are reported at the next fetch.
class SimulationEventCallback
{
public:
    virtual ~SimulationEventCallback() = default;
    virtual void OnContact(const ContactPairHeader& header, const ContactPair* pairs, uint32_t count) = 0;
    virtual void OnTrigger(const TriggerPair* pairs, uint32_t count) = 0;
    // The Bullet back end has no joints and breaks none.
    virtual void OnConstraintBreak(const BrokenConstraint* /*constraints*/, uint32_t /*count*/) {}
};

// Where the kit writes cooked mesh data, piece by piece; answers the bytes taken.
class OutputStream
{
public:
    virtual ~OutputStream() = default;
    virtual uint32_t Write(const void* source, uint32_t count) = 0;
};

// Where the kit reads cooked mesh data from; answers the bytes copied, 0 at the end.
class InputStream
{
public:
    virtual ~InputStream() = default;
    virtual uint32_t Read(void* destination, uint32_t count) = 0;
};

// What the kit's memory comes from. Allocations are 16-byte aligned.
class AllocatorCallback
{
public:
    virtual ~AllocatorCallback() = default;
    virtual void* Allocate(size_t size, const char* typeName, const char* file, int32_t line) = 0;
    virtual void Deallocate(void* pointer) = 0;
};

// Where the kit reports its errors and warnings.
class ErrorCallback
{
public:
    virtual ~ErrorCallback() = default;
    virtual void ReportError(int32_t code, const char* message, const char* file, int32_t line) = 0;
};

// One unit of the kit's work. Whoever runs it calls Run, then Release.
class Task
{
public:
    virtual ~Task() = default;
    virtual void Run() = 0;
    virtual void Release() = 0;
    virtual const char* GetName() const = 0;
};

// Runs the kit's tasks on the engine's threads.
class Dispatcher
{
public:
    virtual ~Dispatcher() = default;
    virtual void SubmitTask(Task& task) = 0;
    virtual uint32_t GetWorkerCount() const = 0;
};
} // namespace PhysicsKit
