/*
 * Gives shader tests a fixture that starts each test from clean global state and builds small
 * shaders from a stored form. SetUp puts a new script mapper into the manager table and resets the
 * keywords, the error shader and the last set pass; TearDown undoes the shared parts around the
 * base fixture's own teardown. CreateShaderDeclaring fills a placeholder form with the given
 * properties and turns it into a Shader, which tests then use directly or through a material.
 */
#pragma once
// The object model with a script mapper in manager slot 4, fresh property
// names, keywords and error shader for every test.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "tests/Support/ObjectModelTestSupport.h"

class ShaderObjectsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The base fixture must be set up first, because the manager types and the mapper object
        // below need a working object model.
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
        // The cached error shader is forgotten while the object model still exists. The manager
        // table is cleared only after the base teardown, so m_Mapper must not be used from then
        // on.
        ForgetBuiltinErrorShaderForTests();
        ObjectModelTest::TearDown();
        ResetGameManagerTableForTests();
        ResetGlobalKeywordMap();
    }

    static ShaderPropertyID Id(const char* name) { return PropertyIDFromName(name); }

    // For a texture property the defaults can stay empty, as in {"_MainTex", 4, {}}, which zeroes
    // all four values.
    struct DeclaredProperty
    {
        const char* name;
        int32_t type;
        float defaults[4];
    };
    // A one-pass shader declaring the properties (types as stored: 0 colour,
    // 1 vector, 2 float, 3 range, 4 texture).
    template <size_t Count>
    static Shader* CreateShaderDeclaring(const char* name, const DeclaredProperty (&properties)[Count])
    {
        SerializedShader stored;
        MakePlaceholderStoredShader(stored, name, 1);
        for (const DeclaredProperty& declared : properties)
        {
            // The reference is valid only within this iteration, as the next emplace_back may move
            // the array.
            SerializedProperty& property = stored.m_PropInfo.m_Props.emplace_back();
            property.m_Name = declared.name;
            property.m_Type = declared.type;
            for (int i = 0; i < 4; ++i)
                property.m_DefValue[i] = declared.defaults[i];
            // The texture dimension is set for every property, whatever its type, so texture
            // properties need no case of their own.
            property.m_DefTexture.m_TexDim = 2;
        }
        return CreateShaderFromStoredForm(stored);
    }

    ScriptMapper* m_Mapper = nullptr;
};
