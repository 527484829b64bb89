// The UI internal calls as scripts reach them: a destroyed `this` raises, destroyed arguments are
// passed on as null, and the values that the calls cut or redirect.
#include <gtest/gtest.h>
#include "Modules/UI/CanvasRenderer.h"
#include "Modules/UI/ScriptBindings/UIBindings.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexTypes.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Modules/UI/CanvasTestSupport.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ManagedCallTestSupport.h"

namespace UIBindingsTests
{
using namespace CanvasTestSupport;
using UI::Canvas;

// A test-only managed class whose static "SetMaterial" (renderer, material, index) runs the native
// body inside a managed call, where its exception can be raised.
KavexObject* InvokeSetMaterial(const KavexMethod*, void*, void** arguments)
{
    // Object arguments arrive as the object pointers themselves, while the integer arrives as a
    // pointer to its value and has to be read through it.
    UIBindings::CanvasRenderer_SetMaterial(static_cast<KavexObject*>(arguments[0]), static_cast<KavexObject*>(arguments[1]),
                                           *static_cast<int32_t*>(arguments[2]));
    return nullptr;
}

class UIBindingsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body but not TearDown, which is why TearDown
        // checks m_Class before using it.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        // Class tables filled by an earlier test are dropped before the manager starts; TearDown
        // drops them again so that nothing from this run is left for the next test.
        ResetScriptingClassesTablesForTests();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
        // Static, so the parameter array stays valid after SetUp returns, for as long as the
        // registered class may point to it.
        static const KavexType* const parameters[] = {&KavexTypeOf<KavexObject*>::kType, &KavexTypeOf<KavexObject*>::kType,
                                                      &KavexTypeOf<int32_t>::kType};
        m_Class = RegisterProbeClass("UIBindingsProbe.dll", "UIBindingsProbe", "SetMaterial", &InvokeSetMaterial, parameters, 3);
        ASSERT_NE(m_Class, nullptr);
        m_SetMaterial = ManagedMethod(m_Class, "SetMaterial", 3);
    }
    void TearDown() override
    {
        if (m_Class)
            KavexUnregisterClass(m_Class);
        ObjectModelTest::TearDown();
        ResetScriptingClassesTablesForTests();
    }

    static KavexObject* Wrapper(Object* object) { return Scripting::ScriptingWrapperFor(object); }

    KavexClass* m_Class = nullptr;
    KavexMethod* m_SetMaterial = nullptr;
};

TEST_F(UIBindingsTest, ADestroyedThisRaisesAnEmptyNullReferenceAndADestroyedMaterialStoresIdZero)
{
    UI::CanvasRenderer* renderer = NewLiveRenderer(nullptr);
    renderer->SetMaterialCount(1);
    Material* kept = NewRegisteredObject<Material>();
    // Fills the slot with a live material first, so the id of 0 read back later shows that the
    // call really wrote to it.
    renderer->SetMaterial(kept, 0);
    Material* gone = NewRegisteredObject<Material>();
    // The wrapper is taken while the material is alive. After the destroy it is still a non-null
    // managed object, but without a native object behind it.
    KavexObject* goneWrapper = Wrapper(gone);
    DestroySingleObject(gone);
    int32_t index = 0;

    const ManagedCallResult stored = CallManaged(m_SetMaterial, nullptr, {Wrapper(renderer), goneWrapper, &index});
    EXPECT_EQ(stored.exception, "");
    // A destroyed argument is no error: it is stored like null, with id 0 and without an
    // exception.
    EXPECT_EQ(renderer->GetMaterialID(0), 0);

    GameObject* other = NewUIObject(nullptr);
    UI::CanvasRenderer* doomed = NewRegisteredObject<UI::CanvasRenderer>();
    other->AddComponentInternal(doomed);
    other->Activate();
    // As with the material, the wrapper has to be made before the component is destroyed.
    KavexObject* doomedWrapper = Wrapper(doomed);
    doomed->SetMaterialCount(1);
    DestroyObjectChecked(doomed, true);
    // The material passed here is alive, so the exception can only come from the destroyed
    // renderer.
    const ManagedCallResult raised = CallManaged(m_SetMaterial, nullptr, {doomedWrapper, Wrapper(kept), &index});
    EXPECT_EQ(raised.exception, "NullReferenceException");
    // The message is checked as well, since the exception is raised without any text.
    EXPECT_EQ(raised.message, "");
}

TEST_F(UIBindingsTest, TheSortingOrderIsCutToSixteenBitsAndANestedCanvasAnswersWithItsRoot)
{
    Canvas* root = NewLiveCanvas(nullptr, UI::kCanvasWorldSpace);
    Canvas* nested = NewLiveCanvas(TransformOf(root), UI::kCanvasWorldSpace);
    ASSERT_EQ(nested->GetRootCanvas(), root);
    root->SetScaleFactor(2.5f);

    // 70000 does not fit in sixteen bits: 70000 - 65536 = 4464 remains, which also fits a signed
    // 16-bit value and so reads back positive.
    UIBindings::Canvas_set_sortingOrder(Wrapper(root), 70000);
    EXPECT_EQ(UIBindings::Canvas_get_sortingOrder(Wrapper(root)), 4464);
    // The scale was set on the root alone; the nested canvas answers with the root's 2.5.
    EXPECT_FLOAT_EQ(UIBindings::Canvas_get_scaleFactor(Wrapper(nested)), 2.5f);
    EXPECT_FALSE(UIBindings::Canvas_get_isRootCanvas(Wrapper(nested)));
    // Comparing wrappers works because asking twice for the same native object gives the same
    // managed one.
    EXPECT_EQ(UIBindings::Canvas_get_rootCanvas(Wrapper(nested)), Wrapper(root));
}
} // namespace UIBindingsTests
