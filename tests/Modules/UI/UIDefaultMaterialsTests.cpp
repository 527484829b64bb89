// The canvases' default materials on the content's built-in UI shaders.
#include <gtest/gtest.h>
#include "Modules/UI/UIDefaultMaterials.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace UIDefaultMaterialsTests
{
// Asks for the default canvas materials with chosen built-in shader files loaded, and checks the
// name, shader and hide flags of what comes back. Each test installs its own set of shaders before
// the first request, because the material picks its shader when it is made. The null device lets
// materials be made without real graphics.
class UIDefaultMaterialsTest : public ObjectModelTest
{
protected:
    ScopedNullGfxDevice m_Device;
};

TEST_F(UIDefaultMaterialsTest, EachIsMadeOnceOnItsBuiltInShaderAndHidden)
{
    // These are file names with a dash; the shaders inside report names with a slash, such as
    // UI/Default, which the rows below expect.
    ScopedBuiltinShaders shaders({{17, "Internal-ErrorShader"}, {90, "UI-Default"}, {91, "UI-DefaultETC1"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    const struct
    {
        Material* (*get)();
        const char* shader;
        const char* name;
    } rows[] = {{&UI::GetDefaultUIMaterial, "UI/Default", "Default UI Material"},
                {&UI::GetETC1SupportedCanvasMaterial, "UI/DefaultETC1", "ETC1 Supported UI Material"}};
    for (const auto& row : rows)
    {
        Material* material = row.get();
        ASSERT_NE(material, nullptr) << row.name;
        EXPECT_STREQ(material->GetName(), row.name);
        ASSERT_NE(material->GetShader(), nullptr);
        EXPECT_STREQ(material->GetShader()->GetName(), row.shader);
        EXPECT_EQ(material->GetHideFlags(), 61u);
        // A second request returns the same pointer, so callers share one material.
        EXPECT_EQ(row.get(), material) << "made once";
    }
}

TEST_F(UIDefaultMaterialsTest, AMissingUIShaderGivesTheErrorShader)
{
    // Only the error shader is loaded, so the search for the UI shader fails; the material is
    // still made, on the error shader, instead of being null.
    ScopedBuiltinShaders shaders({{17, "Internal-ErrorShader"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    Material* material = UI::GetDefaultUIMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), GetErrorShader());
}
} // namespace UIDefaultMaterialsTests
