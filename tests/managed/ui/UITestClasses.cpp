// The tests' raycaster.
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
void FixedHitRaycaster::Raycast(QuarnEngine::UI::PointerEventData* eventData, QuarnEngine::UI::RaycastResultList* results)
{
    static const KavexInternalCallSite<QuarnEngine::GameObject*(QuarnEngine::Component*)> gameObjectOf(
        &gKavexClassSlot<QuarnEngine::Component>, "get_gameObject", 0);
    QuarnEngine::UI::RaycastResult hit{};
    hit.m_GameObject = gameObjectOf(this);
    hit.module = this;
    hit.distance = m_HitDistance;
    hit.index = static_cast<float>(results->get_Count());
    hit.sortingOrder = m_HitSortingOrder;
    hit.screenPosition = eventData->get_position();
    results->Add(hit);
}

namespace
{
// The engine's internal calls (the behaviour's active state, the game object
// of a component), registered before the test domain starts as the runtime's
// start-up does.
void RegisterUITestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gUITestInternalCallsStaticInit(&RegisterUITestInternalCalls, nullptr, 10);
} // namespace
} // namespace UITests

KX_CLASS(UITests::kUITestsImage, "UITests", "FixedHitRaycaster", UITests::FixedHitRaycaster, QuarnEngine::UI::BaseRaycaster)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(m_HitDistance)
    KX_FIELD(m_HitSortingOrder)
    kx.Method<&Self::Raycast>("Raycast", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
