// The planet's shared table against the shader content: each of the nine
// shader sources carries its table name and declares exactly the table's
// properties that name it, with their types.
#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include <string>
#include "game/PlanetShaderTable.h"
#include "tests/game/PlanetSceneSupport.h"
#include "tools/ContentBuilder/ShaderSource.h"

namespace Game
{
namespace
{
TEST(PlanetShaderContent, EachShaderSourceDeclaresTheTablesPropertiesForIt)
{
    const std::filesystem::path source = TouchSceneTests::SourceFolder();
    if (source.empty())
        GTEST_SKIP() << "no build cache beside the test program";
    for (int32_t role = 0; role < kPlanetShaderCount; ++role)
    {
        const std::string file = TouchSceneTests::PlanetShaderSourcePath(source, role).filename().string();
        ShaderSource read;
        std::string error;
        ASSERT_TRUE(TouchSceneTests::ReadPlanetShaderSource(source, role, read, error)) << error;
        EXPECT_EQ(read.shader.m_Name, kPlanetShaderNames[role]);
        EXPECT_EQ(read.shader.m_SubShaders.size(), 1u) << file;
        EXPECT_EQ(read.shader.m_SubShaders[0].m_Passes.size(), 1u) << file;
        std::set<std::pair<std::string, int32_t>> declared, expected;
        for (const SerializedProperty& property : read.shader.m_PropInfo.m_Props)
            declared.insert({property.m_Name.c_str(), property.m_Type});
        for (const PlanetPropertyRow& row : kPlanetProperties)
            if (row.shaders & PlanetShaderBit(static_cast<PlanetShaderRole>(role)))
                expected.insert({row.name, TouchSceneTests::PlanetStoredPropertyType(row.type)});
        EXPECT_EQ(declared, expected) << file;
    }
}
} // namespace
} // namespace Game
