// Materials of the content: each names one of the build's shader sources, in
// its own file or another; a material that names none, or names a shader
// object without a source, stops the build with its file, line and name.
#include <gtest/gtest.h>
#include <string>
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace MaterialContentTests
{
const char* const kManifest = R"({"files": [
    {"name": "sharedassets0.assets", "source": "shared.json", "shaders": [{"id": 7, "source": "tint.shader.json"}]},
    {"name": "level0", "source": "level0.json"}
]})";
const char* const kShader = R"({"name": "Game/Tint", "subShaders": [{"passes": [{"program":
    "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"}]}]})";
const char* const kShared = R"([
    {"id": 8, "class": "Material", "fields": {"m_Name": "Near", "m_Shader": {"ref": 7}}}
])";

TEST_F(ContentBuilderTest, AMaterialMustNameOneOfTheBuildsShaderSources)
{
    struct Case
    {
        const char* level;
        const char* error; // null: the build succeeds
    };
    const Case cases[] = {
        {R"([{"id": 3, "class": "Material", "fields": {"m_Name": "Far", "m_Shader": {"file": "sharedassets0.assets", "ref": 7}}}])", nullptr},
        {R"([
    {"id": 2, "class": "Material", "fields": {"m_Name": "Far", "m_Shader": {"file": "sharedassets0.assets", "ref": 7}}},
    {"id": 3, "class": "Material", "fields": {"m_Name": "Bare"}}])",
         "level0.json:3: material \"Bare\" (3) names no shader"},
        {R"([
    {"id": 4, "class": "Shader", "fields": {}},
    {"id": 5, "class": "Material", "fields": {"m_Name": "Hollow", "m_Shader": {"ref": 4}}}])",
         "level0.json:3: material \"Hollow\" (5) names a shader that is not one of the build's shader sources"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        const bool built = Build(kManifest, {{"shared.json", kShared}, {"tint.shader.json", kShader}, {"level0.json", c.level}});
        if (!c.error)
        {
            EXPECT_TRUE(built) << m_Error.ToString();
            continue;
        }
        ASSERT_FALSE(built);
        EXPECT_NE(m_Error.ToString().find(c.error), std::string::npos) << m_Error.ToString();
    }
}
} // namespace MaterialContentTests
