// QuarnEngine.GUILayer and QuarnEngine.GUITexture as scripts use them: the
// hit test's element wrapper in both position forms, the texture setter, and
// NullReferenceException for a dead `this`.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace GUIElementScriptTests
{
// HitTest is handed the address of this value, so the three floats must stay in x, y, z order with
// nothing between them.
struct GUIScriptVector3
{
    float x, y, z;
};

// Each test starts with one camera carrying a layer and one textured element, already drawn once
// on a 100 by 100 screen. The tests then call the managed methods on the wrappers of these native
// objects and compare the answers with the native side.
class GUIElementScriptTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
        ResetRenderManagerForTests();
        CreateScreenManager();
        // The same 100 by 100 as the rectangle handed to RenderGUILayer below, so pixel positions
        // mean the same in the render and in the hit test.
        GetScreenManager().SetResolution(100, 100);
        GameObject* cameraObject = NewGameObject();
        cameraObject->AddComponentInternal(NewRegisteredObject<Camera>());
        m_Layer = NewRegisteredObject<GUILayer>();
        cameraObject->AddComponentInternal(m_Layer);
        cameraObject->SetSelfActive(true);
        GameObject* elementObject = NewGameObject();
        m_Element = NewRegisteredObject<GUITexture>();
        elementObject->AddComponentInternal(m_Element);
        // A zero-scale transform at the origin leaves the pixel inset as the rectangle.
        elementObject->GetTransformPtr()->SetLocalScale(Vector3f(0, 0, 1));
        m_Element->SetPixelInset(Rectf(10, 10, 20, 20));
        // The element has to be active before the render that follows. If it were activated later,
        // that render would not have seen it and the hit at 15, 15 would find nothing.
        elementObject->SetSelfActive(true);
        // Hit tests see the elements of the last render.
        ShaderPassContext context;
        GUILayer::RenderGUILayer(~0u, context, Rectf(0, 0, 100, 100));
    }
    void TearDown() override
    {
        // The base teardown goes first, while the screen manager still exists. The render manager
        // is reset here as well as in SetUp, so no state passes between tests in either direction.
        ObjectModelTest::TearDown();
        DestroyScreenManager();
        ResetRenderManagerForTests();
    }
    // The Transform goes on before any other component, because SetUp goes on to use
    // GetTransformPtr. The object is not activated here; the caller does that once its components
    // are in place.
    static GameObject* NewGameObject()
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        return go;
    }
    static KavexClass* CoreClass(const char* name)
    {
        return KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", name);
    }

    GUILayer* m_Layer = nullptr;
    GUITexture* m_Element = nullptr;
};

// The expected value is the wrapper fetched beforehand, so the comparison is by identity: the hit
// test must return that very object, not a second wrapper for the same element.
TEST_F(GUIElementScriptTest, HitTestAnswersTheElementsWrapperInBothForms)
{
    KavexClass* layerClass = CoreClass("GUILayer");
    ASSERT_NE(layerClass, nullptr);
    ScriptingObjectPtr layer = Scripting::ScriptingWrapperFor(m_Layer);
    ScriptingObjectPtr element = Scripting::ScriptingWrapperFor(m_Element);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(KavexObjectGetClass(static_cast<KavexObject*>(element)), CoreClass("GUITexture"));

    Vector2f inside(15, 15), outside(50, 50);
    // The depth of -40 must not matter: x and y are those of the inside point, so the element is
    // still expected.
    GUIScriptVector3 deep{15, 15, -40};
    const struct
    {
        // Picks between the HitTest overloads with one parameter: 0 is the form taking two floats,
        // 1 the form taking three. It must match the type behind position, or the call would read
        // the wrong number of floats.
        int nth;
        void* position;
        ScriptingObjectPtr expected;
    } cases[] = {{0, &inside, element}, {0, &outside, nullptr}, {1, &deep, element}};
    for (const auto& c : cases)
    {
        const ManagedCallResult result = CallManaged(ManagedMethod(layerClass, "HitTest", 1, c.nth), layer, {c.position});
        // Checked before the value, because a null result counts as a miss only if the call did
        // not throw.
        EXPECT_EQ(result.exception, "");
        EXPECT_EQ(result.value, c.expected) << c.nth;
    }
}

TEST_F(GUIElementScriptTest, TheTextureSetterClearsForNullAndDeadObjectsRaise)
{
    KavexClass* textureClass = CoreClass("GUITexture");
    KavexMethod* setter = nullptr;
    void* iterator = nullptr;
    // The iterator starts null and carries the position from one call to the next, until a null
    // method ends the walk.
    while (KavexMethod* method = KavexClassGetMethods(textureClass, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), "set_texture") == 0)
            setter = method;
    }
    ASSERT_NE(setter, nullptr);
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    ScriptingObjectPtr element = Scripting::ScriptingWrapperFor(m_Element);
    EXPECT_EQ(CallManaged(setter, element, {Scripting::ScriptingWrapperFor(texture)}).exception, "");
    // Read from the native element, which shows that the setter turned the texture's wrapper back
    // into the native object.
    EXPECT_EQ(m_Element->GetTexture(), texture);
    EXPECT_EQ(CallManaged(setter, element, {nullptr}).exception, "");
    EXPECT_EQ(m_Element->GetTexture(), nullptr);

    // A wrapper whose native object is gone.
    KavexObject* dead = KavexObjectNew(textureClass);
    // Null was accepted on the live element just above, so the exception here can only come from
    // the dead `this`.
    EXPECT_EQ(CallManaged(setter, dead, {nullptr}).exception, "NullReferenceException");
    // The same point hits the element through a live layer, so the position is not what makes this
    // call fail.
    Vector2f point(15, 15);
    KavexObject* deadLayer = KavexObjectNew(CoreClass("GUILayer"));
    EXPECT_EQ(CallManaged(ManagedMethod(CoreClass("GUILayer"), "HitTest", 1), deadLayer, {&point}).exception,
              "NullReferenceException");
}
} // namespace GUIElementScriptTests
