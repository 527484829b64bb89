#pragma once
// The UI module tests' set-up: the core and UI modules on a fresh object
// model, a log the tests' stand-in native bodies write to, and game objects
// with rect transforms.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "managed/ui-module/UIModuleTypes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Transform/RectTransform.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace UIModuleTests
{
inline constexpr char kUIModuleTestsImage[] = "UIModuleTests.dll";

// What the stand-in native bodies and the tests' listeners saw, in order.
inline std::vector<std::string>& NativeLog()
{
    static std::vector<std::string> log;
    return log;
}

class UIModuleTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                   {"QuarnEngine.CoreModule.dll", 2},
                                   {QuarnEngine::kUIModuleImage, 2},
                                   {kUIModuleTestsImage, 0}});
        NativeLog().clear();
    }

    // A wrapper of the class with no native object behind it: enough for
    // bindings whose bodies the test stands in for.
    template <class T>
    static T* NewWrapper()
    {
        return static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
    }

    // An active game object with a rect transform, under the parent when given.
    static QuarnEngine::RectTransform* NewRect(const char* name, QuarnEngine::RectTransform* parent = nullptr)
    {
        ::GameObject* gameObject = NewRegisteredObject<::GameObject>();
        gameObject->SetName(name);
        ::RectTransform* transform = NewRegisteredObject<::RectTransform>();
        gameObject->AddComponentInternal(transform);
        gameObject->Activate();
        auto* rect = static_cast<QuarnEngine::RectTransform*>(Scripting::ScriptingWrapperFor(transform));
        if (parent)
            QuarnEngine::Api(static_cast<QuarnEngine::Transform*>(rect))->SetParent(parent, false);
        return rect;
    }
};
} // namespace UIModuleTests
