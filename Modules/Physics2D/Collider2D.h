#pragma once
// The 2D collision shape. Until the 2D simulation is in the build it has no
// shape of its own: point queries are answered from the areas injected for
// live colliders (a test or a tool says what covers a point).
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Vector2.h"

class Collider2D : public Behaviour
{
public:
    Collider2D(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // However it goes, a destroyed collider leaves the live list.
    ~Collider2D() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    DECLARE_OBJECT_TRANSFER();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;
};

// The collider covers the rectangle [min, max] in world space from now on, until cleared.
void InjectPointHit2D(Collider2D* collider, const Vector2f& min, const Vector2f& max);
void ClearInjectedPointHits2D();
// The first live collider on the mask's layers whose injected area holds the point; null when none.
Collider2D* OverlapPointInjected2D(const Vector2f& point, int32_t layerMask);
