// The game's texts as its sources give them, templates expanded: every UI
// text of the scenes and templates uses the built-in font of the default
// resources, at a size whose line its rect holds.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>
#include "tools/ContentBuilder/SourceTemplates.h"

namespace
{
constexpr uint64_t kTextScript = 105;
constexpr uint64_t kBuiltinFont = 10102;
// A line of the built-in face is about 1.17 of its size high.
constexpr double kLineHeightPerSize = 1.2;

std::string ContentFolder()
{
    return (std::filesystem::path(__FILE__).parent_path() / "../../../game/content").lexically_normal().string();
}

bool RefersTo(const JsonValue* reference, const char* file, uint64_t id)
{
    const JsonValue* refFile = reference ? reference->Find("file") : nullptr;
    const JsonValue* ref = reference ? reference->Find("ref") : nullptr;
    return refFile && refFile->text == file && ref && ref->isInteger && ref->unsignedValue == id;
}

const JsonValue* ObjectWithId(const JsonValue& document, uint64_t id)
{
    for (const JsonValue& object : document.items)
    {
        const JsonValue* objectId = object.Find("id");
        if (objectId && objectId->isInteger && objectId->unsignedValue == id)
            return &object;
    }
    return nullptr;
}

// The text components of the document, with the file they come from.
struct TextSource
{
    std::string where;
    const JsonValue* text = nullptr;
    const JsonValue* rect = nullptr;
};

std::vector<TextSource> TextsOf(const JsonValue& document, const std::string& file)
{
    std::vector<TextSource> texts;
    for (const JsonValue& object : document.items)
    {
        const JsonValue* fields = object.Find("fields");
        if (!object.Find("class") || object.Find("class")->text != "KavexBehaviour" || !fields ||
            !RefersTo(fields->Find("m_Script"), "globalgamemanagers.assets", kTextScript))
            continue;
        TextSource source{file + ":" + std::to_string(object.line), &object, nullptr};
        const JsonValue* owner = fields->Find("m_GameObject") ? fields->Find("m_GameObject")->Find("ref") : nullptr;
        const JsonValue* gameObject = owner ? ObjectWithId(document, owner->unsignedValue) : nullptr;
        const JsonValue* components = gameObject && gameObject->Find("fields") ? gameObject->Find("fields")->Find("m_Component") : nullptr;
        for (const JsonValue& entry : components ? components->items : std::vector<JsonValue>())
        {
            const JsonValue* ref = entry.Find("component") ? entry.Find("component")->Find("ref") : nullptr;
            const JsonValue* component = ref ? ObjectWithId(document, ref->unsignedValue) : nullptr;
            if (component && component->Find("class") && component->Find("class")->text == "RectTransform")
                source.rect = component;
        }
        texts.push_back(source);
    }
    return texts;
}

TEST(GameTextContent, EveryTextUsesTheBuiltinFontAtASizeItsRectHolds)
{
    const std::string content = ContentFolder();
    ContentError error;
    JsonValue resources;
    ASSERT_TRUE(ReadJsonSource(content + "/defaultresources.json", "defaultresources.json", resources, error)) << error.ToString();
    const JsonValue* font = ObjectWithId(resources, kBuiltinFont);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Find("class")->text, "Font");

    std::vector<std::string> files = {"Menu.json", "Plant.json", "Planet.json", "EffectPrefabs.json"};
    for (const auto& entry : std::filesystem::directory_iterator(content + "/templates"))
        files.push_back("templates/" + entry.path().filename().string());
    size_t checked = 0;
    for (const std::string& file : files)
    {
        JsonValue document;
        ASSERT_TRUE(ReadJsonSource(content + "/" + file, file, document, error)) << error.ToString();
        ASSERT_TRUE(ExpandSourceTemplates(content, file, document, error)) << error.ToString();
        for (const TextSource& text : TextsOf(document, file))
        {
            SCOPED_TRACE(text.where);
            ++checked;
            const JsonValue* data = text.text->Find("fields")->Find("m_FontData");
            ASSERT_NE(data, nullptr);
            EXPECT_TRUE(RefersTo(data->Find("m_Font"), "quarn default resources", kBuiltinFont));
            const JsonValue* size = data->Find("m_FontSize");
            const JsonValue* rectFields = text.rect ? text.rect->Find("fields") : nullptr;
            const JsonValue* rectSize = rectFields ? rectFields->Find("m_SizeDelta") : nullptr;
            ASSERT_TRUE(size && rectSize && rectSize->Find("y")) << "a size and a rect";
            EXPECT_GT(size->real, 0.0);
            EXPECT_GE(rectSize->Find("y")->real, size->real * kLineHeightPerSize);
        }
    }
    EXPECT_GE(checked, 100u) << "the menu's, the plant's and the templates' texts";
}
} // namespace
