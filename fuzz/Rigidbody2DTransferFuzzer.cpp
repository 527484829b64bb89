// Reads arbitrary bytes into a 2D rigid body, through the binary reader or
// the tolerant reader as any stored version, with or without the older
// fixed-angle and kinematic fields, then lets it live: on an active game
// object it gets its library body, a circle and a force, and takes one step.
// Every stored value must stay within its clamps, and what was read must
// write back out.
// Byte 0: 0 the binary reader; else the tolerant reader with the stored root
// as version (byte 0 % 4) + 1, the older field names when bit 2 is set. The
// rest is the object's data.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Transform/Transform.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
// Two stored bools stand in for the older ones, so the tree keeps its shape.
const char* const kOlderFields2D[][2] = {
    {"m_UseFullKinematicContacts", "m_IsKinematic"},
    {"m_UseAutoMass", "m_FixedAngle"},
};

const TypeTree& Rigidbody2DTree(int32_t version, bool olderFields)
{
    static TypeTree* trees[Rigidbody2D::kSerializedVersion][2] = {};
    TypeTree*& tree = trees[version - 1][olderFields ? 1 : 0];
    if (!tree)
    {
        tree = BuildRunningTypeTreeOfClass<Rigidbody2D>();
        tree->GetData()->m_Nodes[0].m_Version = static_cast<int16_t>(version);
        if (olderFields)
            RenameRootFields(*tree, kOlderFields2D);
    }
    return *tree;
}

bool Within2D(float value, float low, float high)
{
    return value >= low && value <= high;
}

void CheckClamped2D(const Rigidbody2D& body)
{
    const float big = Rigidbody2D::kMaximumValue;
    const bool clamped = Within2D(body.GetMass(), Rigidbody2D::kMinimumMass, big) && Within2D(body.GetLinearDrag(), 0.0f, big) &&
                         Within2D(body.GetAngularDrag(), 0.0f, big) && Within2D(body.GetGravityScale(), -big, big) && body.GetBodyType() < 4 &&
                         body.GetInterpolation() < 3 && body.GetSleepMode() < 3 && body.GetCollisionDetection() < 2;
    if (!clamped)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartFuzzObjectModel();
    if (!sStarted || size == 0)
        return 0;
    static PhysicsManager2D* sManager = [] {
        CreatePhysicsManager2D();
        GetPhysicsManager2DPtr()->RegisterSystems();
        return GetPhysicsManager2DPtr();
    }();
    Rigidbody2D* body = NewRegisteredObject<Rigidbody2D>();
    if (!body)
        return 0;
    const uint8_t mode = data[0];
    const int32_t version = mode % Rigidbody2D::kSerializedVersion + 1;
    const bool olderFields = (mode & 4) != 0;
    ReadFuzzedBytes(mode == 0 ? nullptr : &Rigidbody2DTree(version, olderFields), mode != 0, 0, data + 1, size - 1,
                    [body](auto& transfer) { body->VirtualTransfer(transfer); });
    CheckClamped2D(*body);

    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    gameObject->AddComponentInternal(body);
    gameObject->Activate();
    if (r2Body* library = body->GetBody())
    {
        r2CircleShape circle;
        circle.m_radius = 0.5f;
        r2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = 1.0f;
        library->CreateFixture(&fixture);
    }
    body->AddForce(Vector2f(1.0f, 2.0f), 0);
    body->MoveRotation(45.0f);
    sManager->Simulate(sManager->FindScene(sManager->GetDefaultPhysicsSceneHandle()), 0.02f);
    CheckClamped2D(*body);

    WriteFuzzedObjectBack(*body);
    DestroyObjectUnchecked(gameObject, 0);
    return 0;
}
