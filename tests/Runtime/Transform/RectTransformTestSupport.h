#pragma once
// Rect transforms in game objects, and a probe component that records the
// rect transform messages its game object receives.
#include <string>
#include <vector>
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

class RectProbe : public Component
{
public:
    RectProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType();
    const Type* GetType() const override { return GetClassType(); }
    static void RegisterClass();
    // "message:game object name", in arrival order.
    static std::vector<std::string>& Messages();
};

class RectTransformTest : public TransformTest
{
protected:
    void RegisterTestClasses() override { RectProbe::RegisterClass(); }

    void SetUp() override
    {
        ResetRectTransformGlobalsForTests();
        TransformTest::SetUp();
        RectProbe::Messages().clear();
    }

    void TearDown() override
    {
        TransformTest::TearDown();
        ResetRectTransformGlobalsForTests();
    }

    // An active game object with a rect transform and a probe, under parent
    // when given (local values kept).
    RectTransform* MakeRect(const char* name, Transform* parent = nullptr)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->SetName(name);
        RectTransform* t = NewRegisteredObject<RectTransform>();
        go->AddComponentInternal(t);
        go->AddComponentInternal(NewRegisteredObject<RectProbe>());
        go->SetSelfActive(true);
        if (parent)
        {
            EXPECT_TRUE(t->SetParent(parent, Transform::kLocalPositionStays));
        }
        return t;
    }

    static size_t CountMessages(const std::string& entry)
    {
        size_t n = 0;
        for (const std::string& m : RectProbe::Messages())
            n += m == entry ? 1 : 0;
        return n;
    }
};
