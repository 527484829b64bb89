#pragma once
// The text module's script tests: the core and text modules on a fresh object
// model with the engine's internal calls, and calls made as scripts make them
// so that raised exceptions come back by class name.
#include <gtest/gtest.h>
#include <string>
#include "Modules/TextRendering/Public/Font.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "managed/text/Font.h"
#include "managed/text/TextGenerator.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace TextScriptTests
{
inline constexpr char kTextScriptTestsImage[] = "TextScriptTests.dll";

class TextScriptTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                   {"QuarnEngine.CoreModule.dll", 2},
                                   {QuarnEngine::kTextRenderingModuleImage, 2},
                                   {kTextScriptTestsImage, 0}});
    }

    static QuarnEngine::Font* Managed(TextRendering::Font* font)
    {
        return reinterpret_cast<QuarnEngine::Font*>(Scripting::ScriptingWrapperFor(font));
    }

    // The class name of the exception the index-th method of that name
    // raised, "" when none; result receives the boxed result.
    template <class T>
    static std::string Call(void* target, const char* name, std::initializer_list<void*> arguments, KavexObject** result = nullptr,
                            int32_t index = 0)
    {
        KavexMethod* method = FindKavexMethod(gKavexClassSlot<T>, name, index);
        if (!method)
            return "no method";
        KavexObject* exception = nullptr;
        void* values[24] = {};
        size_t n = 0;
        for (void* argument : arguments)
            values[n++] = argument;
        KavexObject* returned = KavexRuntimeInvoke(method, target, values, &exception);
        if (result)
            *result = returned;
        return exception ? KavexClassGetName(KavexObjectGetClass(exception)) : "";
    }
};
} // namespace TextScriptTests
