#include "Modules/Physics2D/Collider2D.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct InjectedPointHit2D
{
    Collider2D* collider;
    Vector2f min;
    Vector2f max;
};

Type gCollider2DType;
dynamic_array<Collider2D*> gLiveColliders2D(kMemPhysics2D);
dynamic_array<InjectedPointHit2D> gInjectedPointHits2D(kMemPhysics2D);
} // namespace

const Type* Collider2D::GetClassType()
{
    return &gCollider2DType;
}

const Type* Collider2D::GetType() const
{
    return &gCollider2DType;
}

void Collider2D::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gCollider2DType, Behaviour::GetClassType(), "Collider2D", "", 53, sizeof(Collider2D), false);
    desc.init.factory = &ProduceObjectOfClass<Collider2D>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

// Destruction may run on the batch-deletion thread: a collider that was
// deactivated on the main thread has already left the live list, and touching
// the list from here would race with the main thread.
Collider2D::~Collider2D()
{
    if (IsAddedToManager())
        Collider2D::RemoveFromManager();
}

void Collider2D::AddToManager()
{
    gLiveColliders2D.push_back(this);
}

void Collider2D::RemoveFromManager()
{
    auto it = std::find(gLiveColliders2D.begin(), gLiveColliders2D.end(), this);
    if (it != gLiveColliders2D.end())
        gLiveColliders2D.erase(it);
}

template <class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
}

IMPLEMENT_OBJECT_TRANSFER(Collider2D)

void InjectPointHit2D(Collider2D* collider, const Vector2f& min, const Vector2f& max)
{
    gInjectedPointHits2D.push_back(InjectedPointHit2D{collider, min, max});
}

void ClearInjectedPointHits2D()
{
    gInjectedPointHits2D.clear();
}

Collider2D* OverlapPointInjected2D(const Vector2f& point, int32_t layerMask)
{
    for (const InjectedPointHit2D& hit : gInjectedPointHits2D)
    {
        if (point.x < hit.min.x || point.x > hit.max.x || point.y < hit.min.y || point.y > hit.max.y)
            continue;
        if (std::find(gLiveColliders2D.begin(), gLiveColliders2D.end(), hit.collider) == gLiveColliders2D.end())
            continue;
        const GameObject* gameObject = hit.collider->GetGameObjectPtr();
        if (gameObject && (static_cast<uint32_t>(layerMask) & (1u << gameObject->GetLayer())) != 0)
            return hit.collider;
    }
    return nullptr;
}
