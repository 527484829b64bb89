#pragma once
// The object model with a script mapper in manager slot 4, fresh property
// names, keywords and error shader for every test.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "tests/Support/ObjectModelTestSupport.h"

class ShaderObjectsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        InitGameManagerTypes();
        m_Mapper = NewRegisteredObject<ScriptMapper>();
        SetManagerAtIndex(kManagerScriptMapper, m_Mapper);
        ResetGlobalKeywordMap();
        ForgetBuiltinErrorShaderForTests();
        SetLastSetPass(0, -1);
    }
    void TearDown() override
    {
        ForgetBuiltinErrorShaderForTests();
        ObjectModelTest::TearDown();
        ResetGameManagerTableForTests();
        ResetGlobalKeywordMap();
    }

    static ShaderPropertyID Id(const char* name) { return PropertyIDFromName(name); }

    ScriptMapper* m_Mapper = nullptr;
};
