#pragma once
// The UI tests' scripting set-up: the core modules, the UI assembly and the
// tests' own raycaster class, on a fresh object model.
#include <cstdint>
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace UITests
{
inline constexpr char kUITestsImage[] = "UITests.dll";

// Hits its own game object at a fixed distance and sorting order.
struct FixedHitRaycaster : QuarnEngine::UI::BaseRaycaster
{
    float m_HitDistance;
    int32_t m_HitSortingOrder;

    void Raycast(QuarnEngine::UI::PointerEventData* eventData, QuarnEngine::UI::RaycastResultList* results);
};

class UITest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                   {"QuarnEngine.CoreModule.dll", 2},
                                   {QuarnEngine::UI::kUIImage, 0},
                                   {kUITestsImage, 0}});
    }

    // A new instance as the engine makes one: allocated, then constructed.
    template <class T>
    static T* NewUI()
    {
        return reinterpret_cast<T*>(Scripting::NewObjectConstructedLogged(gKavexClassSlot<T>));
    }
};
} // namespace UITests
