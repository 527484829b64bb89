/*
 * Builds the scripting world for a test and takes it down again. SetUp brings up the Kavex domain
 * and the object model before the scripting manager, then registers the player settings and fills
 * the device capabilities from them. TearDown undoes this with the settings unhooked first. The
 * helpers look up classes in the core module, switch the colour space and make managed arrays.
 */
#pragma once
// The world the graphics script API tests run in: the object model, a
// scripting manager over the core module, player settings for the colour
// space and the null device's format capabilities.
#include <gtest/gtest.h>
#include <initializer_list>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullDeviceFormatCaps.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

inline KavexClass* GraphicsScriptClass(const char* name, const char* nameSpace = "QuarnEngine")
{
    return KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), nameSpace, name);
}

class GraphicsScriptTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        ResetScriptingClassesTablesForTests();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
        m_Settings = NewRegisteredObject<PlayerSettings>();
        m_Settings->Reset();
        SetManagerAtIndex(kManagerPlayerSettings, m_Settings);
        FillNullDeviceFormatCaps(GetGraphicsCaps());
    }
    void TearDown() override
    {
        ResetGraphicsCapsForTests();
        // The manager slot is emptied before the object model goes, so it never points at a
        // destroyed settings object.
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        ObjectModelTest::TearDown();
        ResetScriptingClassesTablesForTests();
    }
    void UseLinearColorSpace()
    {
        m_Settings->m_ActiveColorSpace = 1;
        // The capabilities were filled in SetUp under the earlier colour space and do not follow
        // the setting by themselves.
        FillNullDeviceFormatCaps(GetGraphicsCaps());
    }
    template <class T>
    static KavexArrayOf<T>* NewValueArray(uintptr_t length)
    {
        // The element class comes from the slot for T, which must be filled before the call.
        return static_cast<KavexArrayOf<T>*>(KavexArrayNew(gKavexClassSlot<T>, length));
    }

    PlayerSettings* m_Settings = nullptr;
};
