#pragma once
// A fixture for tests that move script objects' fields: a scripting manager
// over the core module and one test assembly, a GUI style module keyed by the
// test's style class, the engine's and the JSON module's traits tables, and
// empty serialization caches before and after every test.
#include <gtest/gtest.h>
#include <memory>
#include "Modules/IMGUI/GUIStyleModule.h"
#include "Modules/JSONSerialize/Public/JSONScriptFields.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
#include "Runtime/Core/Callbacks/EndOfFrameCallback.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

class ScriptObjectTest : public ObjectModelTest
{
protected:
    // The test assembly, its namespace and its style class ("" for none).
    ScriptObjectTest(const char* image, const char* nameSpace, const char* styleClass)
        : m_Image(image), m_Namespace(nameSpace), m_StyleClassName(styleClass)
    {
    }

    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {m_Image, 0}});
        ResetSerializationCaches();
        if (*m_StyleClassName)
        {
            m_StyleModule = std::make_unique<GUIStyleModule>(Class(m_StyleClassName));
            SetIMGUIModule(m_StyleModule.get());
        }
        RegisterEngineTransferFunctionScriptingTraits(m_StyleModule ? m_StyleModule->GetGUIStyleClass() : nullptr);
        CreateJSONTransferFunctionScriptingTraits();
    }
    void TearDown() override
    {
        ResetSerializationCaches();
        // The styles still alive free their native values through the module.
        Scripting::GarbageCollect(Scripting::GetMaxGCGeneration());
        Scripting::RunPendingFinalizers();
        SetIMGUIModule(nullptr);
        RegisterEngineTransferFunctionScriptingTraits(nullptr);
        ObjectModelTest::TearDown();
    }

    // Drops every record and runs the deletions queued for the frame ends.
    static void ResetSerializationCaches()
    {
        GlobalCallbacks::Get().clearSerializationCaches.Invoke();
        EndOfFrameCallback::Run();
        EndOfFrameCallback::Run();
    }

    ScriptingClassPtr Class(const char* name) const { return Scripting::GetClassFromImage(m_Image, m_Namespace, name); }
    template <class T>
    T* New(const char* className) const
    {
        return reinterpret_cast<T*>(Scripting::NewObjectConstructedLogged(Class(className)));
    }
    template <class T>
    static ScriptingObjectPtr Managed(T* object)
    {
        return reinterpret_cast<ScriptingObjectPtr>(object);
    }
    template <class T>
    static KavexArrayOf<T>* NewArray(ScriptingClassPtr elementClass, uint32_t length)
    {
        return reinterpret_cast<KavexArrayOf<T>*>(
            Scripting::NewScriptingArray(elementClass, Scripting::GetClassArrayElementSize(elementClass), length));
    }
    template <class T>
    static KavexArrayOf<T>* NewCorlibArray(const char* name, uint32_t length)
    {
        return NewArray<T>(Scripting::GetClassFromImage("mscorlib.dll", "System", name), length);
    }
    template <class T>
    static KavexArrayOf<T>* NewCoreArray(const char* name, uint32_t length)
    {
        return NewArray<T>(Scripting::GetClassFromImage("QuarnEngine.CoreModule.dll", "QuarnEngine", name), length);
    }
    template <class T>
    static T* NewCore(const char* name)
    {
        return reinterpret_cast<T*>(
            Scripting::NewObjectConstructedLogged(Scripting::GetClassFromImage("QuarnEngine.CoreModule.dll", "QuarnEngine", name)));
    }
    // The native value behind a wrapper.
    template <class Native, class Wrapper>
    static Native* NativeOf(Wrapper* wrapper)
    {
        return wrapper ? *reinterpret_cast<Native**>(reinterpret_cast<char*>(wrapper) + 16) : nullptr;
    }
    static KavexString* Text(const char* text) { return reinterpret_cast<KavexString*>(Scripting::NewString(text)); }
    static std::string ToStd(KavexString* text)
    {
        const core::string value = Scripting::ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(text));
        return std::string(value.c_str(), value.size());
    }

    const char* m_Image;
    const char* m_Namespace;
    const char* m_StyleClassName;
    std::unique_ptr<GUIStyleModule> m_StyleModule;
};
