#pragma once
// The Bullet back end's two creators, which PhysicsKit's creators call unless
// another back end is installed.
#include "Platform/Physics/PhysicsKitTypes.h"

namespace PhysicsKit
{
class Foundation;
class Physics;
Foundation* CreateBulletFoundation(AllocatorCallback& allocator, ErrorCallback& errors);
Physics* CreateBulletPhysics(Foundation& foundation, const TolerancesScale& scale);
} // namespace PhysicsKit
