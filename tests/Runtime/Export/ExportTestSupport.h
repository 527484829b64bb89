#pragma once
// The world the script API tests run in: the object model, a scripting
// manager over the core module and the test image, a delayed-call manager and
// a playing world; and calls of managed methods as scripts make them.
#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include <string>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Export/ExportTestClasses.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

// The managed class of the core module or of the test image.
inline KavexClass* CoreModuleClass(const char* name, const char* nameSpace = "QuarnEngine")
{
    return KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), nameSpace, name);
}
inline KavexClass* ExportTestClass(const char* name)
{
    return KavexClassFromName(KavexFindImage(ExportTests::kImage), ExportTests::kNamespace, name);
}

// The nth method of that name and parameter count that is not an extern.
inline KavexMethod* ManagedMethod(KavexClass* klass, const char* name, int32_t parameterCount, int32_t nth = 0)
{
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), name) != 0 || KavexMethodGetParamCount(method) != parameterCount ||
            (KavexMethodGetFlags(method) & kKavexMethodInternalCall))
            continue;
        if (nth-- == 0)
            return method;
    }
    ADD_FAILURE() << "no managed " << name << " with " << parameterCount << " parameters";
    return nullptr;
}

// A call as a script makes it: the result (boxed for value types) and the
// class name of the exception it raised ("" for none).
struct ManagedCallResult
{
    KavexObject* value = nullptr;
    std::string exception;
    std::string message;
};

inline ManagedCallResult CallManaged(KavexMethod* method, void* target, std::initializer_list<void*> arguments = {})
{
    void* values[8] = {};
    size_t count = 0;
    for (void* argument : arguments)
        values[count++] = argument;
    ManagedCallResult result;
    KavexObject* exception = nullptr;
    result.value = KavexRuntimeInvoke(method, target, values, &exception);
    if (exception)
    {
        result.exception = KavexClassGetName(KavexObjectGetClass(exception));
        const KavexString* message = static_cast<const KavexException*>(exception)->m_Message;
        if (message)
            result.message = Scripting::ScriptingStringToCoreString(const_cast<KavexString*>(message)).c_str();
    }
    return result;
}

template <class T>
T Unboxed(const ManagedCallResult& result)
{
    return result.value ? *static_cast<const T*>(KavexObjectUnbox(result.value)) : T{};
}

inline std::string TextOfManaged(const ManagedCallResult& result)
{
    return result.value ? Scripting::ScriptingStringToCoreString(static_cast<KavexString*>(result.value)).c_str() : "(null)";
}

class ExportTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        ResetScriptingClassesTablesForTests();
        m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {ExportTests::kImage, 0}});
        m_Delayed = NewRegisteredObject<DelayedCallManager>();
        SetManagerAtIndex(kManagerDelayedCallManager, m_Delayed);
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        ExportTests::gExportCalls.clear();
    }
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
        ObjectModelTest::TearDown();
        ResetScriptingClassesTablesForTests();
        ExportTests::gExportCalls.clear();
    }

    KavexScript* Script(const char* className)
    {
        KavexScript* script = NewRegisteredObject<KavexScript>();
        script->Init(core::string(), core::string(className), core::string(ExportTests::kNamespace), core::string(ExportTests::kImage));
        script->AwakeFromLoad(0);
        RegisterScript(m_Manager->GetScriptList(), script);
        return script;
    }

    // A named game object with a transform, active when asked.
    static GameObject* MakeGameObject(const char* name = "Thing", bool active = true)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->SetName(name);
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        if (active)
            gameObject->SetSelfActive(true);
        return gameObject;
    }

    KavexBehaviour* AddScript(GameObject& gameObject, const char* className)
    {
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        gameObject.AddComponentInternal(behaviour);
        behaviour->SetScript(Script(className));
        return behaviour;
    }

    static KavexObject* Wrapper(Object* object) { return Scripting::ScriptingWrapperFor(object); }

    KavexManager* m_Manager = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    bool m_WasPlaying = false;
};
