// The game's texts as its sources give them, templates expanded: every UI
// text of the scenes and templates uses the built-in font of the default
// resources, at a size whose line its rect holds; and every text of the
// scenes, in each of the four languages, is laid out by the engine's text
// generator with the built-in font, its settings and its rect as the
// canvases place them at the reference size: no line is cut off, no word is
// broken and, placed in a panel (or on the screen), it stays inside it; a
// text no script translates holds no words but a language's own name; and
// each level's goal, on its play panel and on its page of the menu, names
// what its script tests.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "game/LocalizedMenuKeys.h"
#include "game/LevelTimed.h"
#include "game/PlantKeys.h"
#include "Modules/TextRendering/Public/DynamicFont.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextGenerator.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/UTF16String.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tools/ContentBuilder/FontSource.h"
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

// ---- Every text fits in every language ----

constexpr uint64_t kImageScript = 102;
constexpr uint64_t kMainMenuTextsScript = 217;
constexpr uint64_t kPanelTextsScript = 218;
constexpr uint64_t kLocalizedTextScript = 219;
constexpr uint64_t kTextWatcherScript = 220;
// The glyphs of a text are snapped to whole pixels.
constexpr double kPixelTolerance = 1.0;

double Member(const JsonValue* fields, const char* name, const char* member, double fallback)
{
    const JsonValue* value = fields ? fields->Find(name) : nullptr;
    value = value ? value->Find(member) : nullptr;
    return value ? value->real : fallback;
}

uint64_t RefOf(const JsonValue* reference)
{
    const JsonValue* ref = reference ? reference->Find("ref") : nullptr;
    return ref && ref->isInteger ? ref->unsignedValue : 0;
}

uint64_t ScriptOf(const JsonValue& object)
{
    const JsonValue* fields = object.Find("fields");
    const JsonValue* script = fields ? fields->Find("m_Script") : nullptr;
    return script && script->Find("file") && script->Find("file")->text == "globalgamemanagers.assets" ? RefOf(script) : 0;
}

// A rect transform as the canvases place it at the reference size: its pivot
// and scale in the root canvas's space (y up) and its rect about its pivot.
struct PlacedRect
{
    double pivotX = 0.0, pivotY = 0.0, scaleX = 1.0, scaleY = 1.0;
    double pivotFractionX = 0.5, pivotFractionY = 0.5;
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;

    double Left() const { return pivotX + scaleX * x0; }
    double Right() const { return pivotX + scaleX * x1; }
    double Bottom() const { return pivotY + scaleY * y0; }
    double Top() const { return pivotY + scaleY * y1; }
    bool Holds(double x, double y) const { return x >= Left() && x <= Right() && y >= Bottom() && y <= Top(); }
};

// The layout of a scene's rect transforms: anchors, pivots, sizes and
// positions down from the root canvas, whose rect is its own size.
class SceneLayout
{
public:
    explicit SceneLayout(const JsonValue& document) : m_Document(document)
    {
        for (const JsonValue& object : document.items)
        {
            const JsonValue* id = object.Find("id");
            if (id && id->isInteger)
                m_Objects[id->unsignedValue] = &object;
        }
    }

    const JsonValue* Object(uint64_t id) const
    {
        const auto found = m_Objects.find(id);
        return found == m_Objects.end() ? nullptr : found->second;
    }

    const PlacedRect& Place(const JsonValue& rect)
    {
        const uint64_t id = RefOf(&rect) ? RefOf(&rect) : rect.Find("id")->unsignedValue;
        if (const auto known = m_Placed.find(id); known != m_Placed.end())
            return known->second;
        const JsonValue* fields = rect.Find("fields");
        const double pivotX = Member(fields, "m_Pivot", "x", 0.5), pivotY = Member(fields, "m_Pivot", "y", 0.5);
        double sizeX = Member(fields, "m_SizeDelta", "x", 100.0), sizeY = Member(fields, "m_SizeDelta", "y", 100.0);
        PlacedRect placed;
        placed.pivotFractionX = pivotX, placed.pivotFractionY = pivotY;
        const JsonValue* father = Object(RefOf(fields ? fields->Find("m_Father") : nullptr));
        if (father)
        {
            const PlacedRect parent = Place(*father);
            const double minX = parent.x0 + (parent.x1 - parent.x0) * Member(fields, "m_AnchorMin", "x", 0.5);
            const double maxX = parent.x0 + (parent.x1 - parent.x0) * Member(fields, "m_AnchorMax", "x", 0.5);
            const double minY = parent.y0 + (parent.y1 - parent.y0) * Member(fields, "m_AnchorMin", "y", 0.5);
            const double maxY = parent.y0 + (parent.y1 - parent.y0) * Member(fields, "m_AnchorMax", "y", 0.5);
            sizeX += maxX - minX;
            sizeY += maxY - minY;
            const double localX = minX + (maxX - minX) * pivotX + Member(fields, "m_AnchoredPosition", "x", 0.0);
            const double localY = minY + (maxY - minY) * pivotY + Member(fields, "m_AnchoredPosition", "y", 0.0);
            placed.pivotX = parent.pivotX + parent.scaleX * localX;
            placed.pivotY = parent.pivotY + parent.scaleY * localY;
            placed.scaleX = parent.scaleX;
            placed.scaleY = parent.scaleY;
        }
        placed.scaleX *= Member(fields, "m_LocalScale", "x", 1.0);
        placed.scaleY *= Member(fields, "m_LocalScale", "y", 1.0);
        placed.x0 = -pivotX * sizeX, placed.x1 = (1.0 - pivotX) * sizeX;
        placed.y0 = -pivotY * sizeY, placed.y1 = (1.0 - pivotY) * sizeY;
        return m_Placed[id] = placed;
    }

    // The game object's rect transform and whether it carries a UI image.
    const JsonValue* RectOf(uint64_t gameObject, bool* hasImage = nullptr) const
    {
        const JsonValue* object = Object(gameObject);
        const JsonValue* components = object && object->Find("fields") ? object->Find("fields")->Find("m_Component") : nullptr;
        const JsonValue* rect = nullptr;
        if (hasImage)
            *hasImage = false;
        for (const JsonValue& entry : components ? components->items : std::vector<JsonValue>())
        {
            const JsonValue* component = Object(RefOf(entry.Find("component")));
            if (component && component->Find("class") && component->Find("class")->text == "RectTransform")
                rect = component;
            if (component && hasImage && ScriptOf(*component) == kImageScript)
                *hasImage = true;
        }
        return rect;
    }

    // The panel a text placed at the point lies in: the nearest ancestor with
    // an image whose rect holds the point; the root canvas (the screen) when
    // none does; null when the point is off the screen (a page scrolled away).
    const PlacedRect* PanelAround(const JsonValue& rect, double x, double y)
    {
        const JsonValue* at = Object(RefOf(rect.Find("fields")->Find("m_Father")));
        const PlacedRect* root = &Place(rect);
        while (at)
        {
            bool hasImage = false;
            const JsonValue* fields = at->Find("fields");
            RectOf(RefOf(fields->Find("m_GameObject")), &hasImage);
            const PlacedRect& placed = Place(*at);
            if (hasImage && placed.Holds(x, y))
                return &placed;
            root = &placed;
            at = Object(RefOf(fields->Find("m_Father")));
        }
        return root->Holds(x, y) ? root : nullptr;
    }

private:
    const JsonValue& m_Document;
    std::map<uint64_t, const JsonValue*> m_Objects;
    std::map<uint64_t, PlacedRect> m_Placed;
};

// The keys whose texts the game's scripts put on each text object: the
// localized text's own (its authored text), a watcher's, the main menu's and
// the panel's lists, and the plant's upgrade texts.
std::map<uint64_t, std::set<std::string>> KeysOfTextObjects(const JsonValue& document)
{
    std::map<uint64_t, std::set<std::string>> keys;
    const std::pair<const char*, const char*> upgradeTexts[] = {{"upgrade7Text", Game::kUpgrade7TextKey},
                                                                 {"upgrade8TextA", Game::kUpgrade8TextAKey},
                                                                 {"upgrade8TextB", Game::kUpgrade8TextBKey}};
    for (const JsonValue& object : document.items)
    {
        const JsonValue* fields = object.Find("fields");
        if (!fields)
            continue;
        const uint64_t owner = RefOf(fields->Find("m_GameObject"));
        auto keysOfList = [&](const char* name, const char* const* listKeys, int32_t count) {
            const JsonValue* list = fields->Find(name);
            for (int32_t i = 0; list && i < count && size_t(i) < list->items.size(); ++i)
                keys[RefOf(&list->items[size_t(i)])].insert(listKeys[i]);
        };
        switch (ScriptOf(object))
        {
        case kMainMenuTextsScript:
            keysOfList("menuTexts", Game::kMainMenuKeys, Game::kMainMenuTextCount);
            break;
        case kPanelTextsScript:
            keysOfList("panelTexts", Game::kPanelKeys, Game::kPanelTextCount);
            break;
        case kTextWatcherScript:
            keys[owner].insert(fields->Find("key") ? fields->Find("key")->text : Game::kTextWatcherDefaultKey);
            break;
        case kLocalizedTextScript:
            keys[owner];
            break;
        default:
            break;
        }
        for (const auto& [field, key] : upgradeTexts)
            if (fields->Find(field))
                keys[RefOf(fields->Find(field))].insert(key);
    }
    return keys;
}

class GameTextFitTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // The glyph texture may grow as large as the player's device lets it.
        TextRendering::SetDynamicFontTextureLimitOverrideForTests(4096);
        m_Content = ContentFolder();
        ContentError error;
        JsonValue resources;
        ASSERT_TRUE(ReadJsonSource(m_Content + "/defaultresources.json", "defaultresources.json", resources, error)) << error.ToString();
        ASSERT_NO_FATAL_FAILURE(MakeBuiltinFont(resources));
        JsonValue languages;
        ASSERT_TRUE(ReadJsonSource(m_Content + "/localization/languages.json", "languages.json", languages, error)) << error.ToString();
        for (const JsonValue& language : languages.Find("languages")->items)
        {
            const std::string code = language.Find("code")->text;
            m_LanguageNames.insert(language.Find("displayName")->text);
            JsonValue table;
            ASSERT_TRUE(ReadJsonSource(m_Content + "/localization/" + code + ".json", code + ".json", table, error)) << error.ToString();
            for (const JsonMember& text : table.Find("texts")->members)
                m_Texts[code][text.name] = text.value.text;
        }
    }

    void TearDown() override
    {
        TextRendering::SetDynamicFontTextureLimitOverrideForTests(0);
        ObjectModelTest::TearDown();
    }

    // The built-in font as the bundle holds it and the player loads it.
    void MakeBuiltinFont(const JsonValue& resources)
    {
        const JsonValue* source = ObjectWithId(resources, kBuiltinFont);
        ASSERT_TRUE(source && source->Find("font") && source->Find("fields"));
        const JsonValue* fields = source->Find("fields");
        m_Font = NewRegisteredObject<TextRendering::Font>();
        m_Font->Reset();
        m_Font->SetName(fields->Find("m_Name")->text.c_str());
        m_Font->SetFontSize(int32_t(fields->Find("m_FontSize")->signedValue));
        m_Font->GetImpl().m_CharacterPadding = int32_t(fields->Find("m_CharacterPadding")->signedValue);
        m_Font->GetImpl().m_ConvertCase = int32_t(fields->Find("m_ConvertCase")->signedValue);
        m_Font->SetTexture(PPtr<Texture>(NewRegisteredObject<Texture2D>()));
        std::vector<BundleFile> notices;
        ContentError error;
        ASSERT_TRUE(BuildFontSource(*m_Font, *source->Find("font"), "defaultresources.json", notices, error)) << error.ToString();
        m_Font->AwakeFromLoad(1);
        ASSERT_TRUE(m_Font->GetImpl().IsDynamic());
    }

    // Lays the string out as the text would show it; empty when it fits its
    // rect and its panel, else what is wrong.
    std::string Misfit(const std::string& string, const JsonValue& fontData, const PlacedRect& rect, const PlacedRect* panel)
    {
        TextRendering::TextGenerationSettings settings;
        auto integer = [&](const char* name) { return int32_t(fontData.Find(name)->signedValue); };
        auto flag = [&](const char* name) { return fontData.Find(name)->boolean || fontData.Find(name)->signedValue != 0; };
        settings.fontSize = integer("m_FontSize");
        settings.fontStyle = integer("m_FontStyle");
        settings.lineSpacing = float(fontData.Find("m_LineSpacing")->real);
        settings.richText = flag("m_RichText");
        settings.resizeTextForBestFit = flag("m_BestFit");
        settings.resizeTextMinSize = integer("m_MinSize");
        settings.resizeTextMaxSize = integer("m_MaxSize");
        settings.horizontalOverflow = integer("m_HorizontalOverflow");
        settings.verticalOverflow = integer("m_VerticalOverflow");
        settings.textAnchor = integer("m_Alignment");
        settings.alignByGeometry = flag("m_AlignByGeometry");
        settings.generationExtents = Vector2f(float(rect.x1 - rect.x0), float(rect.y1 - rect.y0));
        settings.pivot = Vector2f(float(rect.pivotFractionX), float(rect.pivotFractionY));
        TextRendering::TextGenerator generator;
        uint32_t error = 0;
        if (!generator.Populate(string.c_str(), m_Font, settings, error))
            return "not laid out (error " + std::to_string(error) + ")";
        const UTF16String text(string.c_str(), kMemTempAlloc);
        const int32_t shown = generator.GetCharacterCount() - 1;
        if (shown < text.GetLength())
            return "cut off after " + std::to_string(shown) + " of " + std::to_string(text.GetLength()) + " characters";
        for (const TextRendering::UILineInfo& line : generator.GetLines())
        {
            const int32_t start = line.startCharIdx;
            if (start > 0 && start < text.GetLength() && text.GetText()[start - 1] != u' ' && text.GetText()[start - 1] != u'\n')
                return "a word broken at character " + std::to_string(start);
        }
        if (!panel || generator.GetVertices().size() == 0)
            return std::string();
        double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
        for (const TextRendering::UIVertex& vertex : generator.GetVertices())
        {
            const double x = rect.pivotX + rect.scaleX * vertex.position.x, y = rect.pivotY + rect.scaleY * vertex.position.y;
            left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y), top = std::max(top, y);
        }
        if (left < panel->Left() - kPixelTolerance || right > panel->Right() + kPixelTolerance || bottom < panel->Bottom() - kPixelTolerance ||
            top > panel->Top() + kPixelTolerance)
        {
            char where[200];
            snprintf(where, sizeof(where), "drawn over %.0f..%.0f x %.0f..%.0f, beyond its panel's %.0f..%.0f x %.0f..%.0f", left, right, bottom,
                     top, panel->Left(), panel->Right(), panel->Bottom(), panel->Top());
            return where;
        }
        return std::string();
    }

    std::string m_Content;
    TextRendering::Font* m_Font = nullptr;
    std::map<std::string, std::map<std::string, std::string>> m_Texts; // language code, key, text
    std::set<std::string> m_LanguageNames;
};

TEST_F(GameTextFitTest, EveryTextOfTheScenesIsTranslatedAndFitsItsRectAndItsPanelInEveryLanguage)
{
    ScopedLogCapture log;
    std::vector<std::string> misfits;
    size_t laidOut = 0;
    for (const std::string file : {"Menu.json", "Plant.json", "Planet.json"})
    {
        JsonValue document;
        ContentError error;
        ASSERT_TRUE(ReadJsonSource(m_Content + "/" + file, file, document, error)) << error.ToString();
        ASSERT_TRUE(ExpandSourceTemplates(m_Content, file, document, error)) << error.ToString();
        SceneLayout layout(document);
        const std::map<uint64_t, std::set<std::string>> keys = KeysOfTextObjects(document);
        for (const TextSource& text : TextsOf(document, file))
        {
            const JsonValue* fields = text.text->Find("fields");
            const uint64_t owner = RefOf(fields->Find("m_GameObject"));
            const JsonValue* name = layout.Object(owner) ? layout.Object(owner)->Find("fields")->Find("m_Name") : nullptr;
            const std::string where = text.where + " " + (name ? name->text : std::string("?"));
            ASSERT_NE(text.rect, nullptr) << where;
            const PlacedRect& rect = layout.Place(*text.rect);
            const PlacedRect* panel =
                layout.PanelAround(*text.rect, 0.5 * (rect.Left() + rect.Right()), 0.5 * (rect.Bottom() + rect.Top()));
            // A localized text's authored text is its key (unless a script
            // gives it one); any other shows its text in every language.
            std::set<std::string> textKeys;
            const auto found = keys.find(owner);
            const bool localized = found != keys.end();
            const std::string authored = fields->Find("m_Text") ? fields->Find("m_Text")->text : std::string();
            if (localized)
                textKeys = found->second;
            if (localized && textKeys.empty() && !authored.empty())
                textKeys.insert(authored);
            // Words the scripts do not translate are only a language's own name.
            if (!localized && std::any_of(authored.begin(), authored.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }) &&
                !m_LanguageNames.count(authored))
                misfits.push_back(where + " \"" + authored + "\" is shown in every language alike");
            for (const auto& [code, table] : m_Texts)
            {
                std::vector<std::string> strings;
                for (const std::string& key : textKeys)
                {
                    const auto value = table.find(key);
                    if (value == table.end())
                        misfits.push_back(where + " [" + code + "] has no text for " + key);
                    else
                        strings.push_back(value->second);
                }
                if (!localized && !authored.empty())
                    strings.push_back(authored);
                for (const std::string& string : strings)
                {
                    ++laidOut;
                    const std::string misfit = Misfit(string, *fields->Find("m_FontData"), rect, panel);
                    if (!misfit.empty())
                        misfits.push_back(where + " [" + code + "] \"" + string + "\": " + misfit);
                }
            }
        }
    }
    std::string listed;
    for (const std::string& misfit : misfits)
        listed += "\n" + misfit;
    EXPECT_TRUE(misfits.empty()) << misfits.size() << " texts untranslated or not fitting:" << listed;
    EXPECT_GE(laidOut, 4u * 200u) << "the menu's and the plant's texts in four languages";
    EXPECT_EQ(log.Count(), 0u) << (log.Count() ? log.Entry(0).message : std::string());
}

// ---- Every level names its goal while it runs ----

// What each level's goal text must name, in every language: the numbers its
// script tests the plant's values against (the timed levels' from their
// table). Level 1's goal, the first overload, has no number.
std::vector<std::string> GoalNumbersOf(int level)
{
    auto number = [](float value) {
        char text[32];
        snprintf(text, sizeof(text), "%g", double(value));
        return std::string(text);
    };
    if (const Game::TimedLevelRow* row = Game::TimedLevelRowOf(level))
        return {number(row->goal), number(row->timeLimit)};
    switch (level)
    {
    case 2:
        return {"1000", "50"}; // heat above 1000, then below 50
    case 3:
        return {"350", "800", "100"}; // output above 350 with heat below 800, then both below 100
    case 4:
        return {"700"}; // money above 700
    case 11:
        return {"100", "600"}; // heat and output below 100 after the cooling fails, within 600 s
    case 12:
        return {"300"}; // heat below 300 after the surge
    default:
        return {};
    }
}

// The plant's labels of the values each level's script tests, which its goal
// text names as the plant shows them: the overload of level 1, the heat, the
// output and the power control. Levels 4 to 10 test money, which their goal's
// numbers name.
std::vector<const char*> GoalLabelKeysOf(int level)
{
    switch (level)
    {
    case 1:
        return {"PlantOverload"};
    case 2:
        return {"PlantHeat"};
    case 3:
    case 11:
        return {"PlantHeat", "PlantOutput"};
    case 12:
        return {"PlantHeat", "PlantPower"}; // the surge comes at full power
    default:
        return {};
    }
}

// The text's runs of digits, in order.
std::vector<std::string> NumbersIn(const std::string& text)
{
    std::vector<std::string> numbers;
    bool inNumber = false;
    for (const char c : text)
    {
        const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (digit && !inNumber)
            numbers.emplace_back();
        if (digit)
            numbers.back() += c;
        inNumber = digit;
    }
    return numbers;
}

// ASCII letters lowered; other bytes (the UTF-8 of accented letters) kept.
std::string Lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A label as a word of a sentence: lowered, without its marks ("¡Sobrecarga!").
std::string LabelWord(const std::string& label)
{
    std::string word;
    for (size_t i = 0; i < label.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(label[i]);
        if (c == 0xC2 && i + 1 < label.size() && static_cast<unsigned char>(label[i + 1]) == 0xA1)
            ++i; // an inverted exclamation mark
        else if (c >= 0x80 || std::isalpha(c))
            word += label[i];
    }
    return Lowered(word);
}

// Empty when the text names the level's goal in the language of the table: the
// numbers its script tests against, no other, and the labels of the values
// it tests; else what it misses.
std::string GoalMismatch(const std::string& text, int level, const std::map<std::string, std::string>& table)
{
    std::vector<std::string> named = NumbersIn(text), expected = GoalNumbersOf(level);
    std::sort(named.begin(), named.end());
    std::sort(expected.begin(), expected.end());
    std::string mismatch;
    if (named != expected)
    {
        mismatch = "names the numbers {";
        for (const std::string& number : named)
            mismatch += " " + number;
        mismatch += " } where the level tests {";
        for (const std::string& number : expected)
            mismatch += " " + number;
        mismatch += " }";
    }
    for (const char* key : GoalLabelKeysOf(level))
    {
        const auto label = table.find(key);
        if (label == table.end())
            mismatch += std::string(mismatch.empty() ? "" : "; ") + "no text for " + key;
        else if (Lowered(text).find(LabelWord(label->second)) == std::string::npos)
            mismatch += std::string(mismatch.empty() ? "" : "; ") + "does not name " + LabelWord(label->second);
    }
    return mismatch;
}

// Words that place a text by another one on the screen, in each language.
const std::map<std::string, std::vector<std::string>> kPlacingWords = {
    {"en", {"panel", " left.", " right.", "on the left", "on the right"}},
    {"de", {"Feld", "links", "rechts"}},
    {"fr", {"panneau", "gauche", "droite"}},
    {"es", {"panel", "izquierda", "derecha"}},
};

TEST_F(GameTextFitTest, EachLevelsPlayPanelNamesItsGoalInEveryLanguageAndStaysShownWhenResumedAndNoPlantTextPointsElsewhere)
{
    JsonValue document;
    ContentError error;
    ASSERT_TRUE(ReadJsonSource(m_Content + "/Plant.json", "Plant.json", document, error)) << error.ToString();
    ASSERT_TRUE(ExpandSourceTemplates(m_Content, "Plant.json", document, error)) << error.ToString();
    SceneLayout layout(document);
    // The game object of that name among the children of the object's rect transform.
    auto childNamed = [&](uint64_t gameObject, const char* name) -> uint64_t {
        const JsonValue* rect = layout.RectOf(gameObject);
        const JsonValue* children = rect ? rect->Find("fields")->Find("m_Children") : nullptr;
        for (const JsonValue& child : children ? children->items : std::vector<JsonValue>())
        {
            const JsonValue* childRect = layout.Object(RefOf(&child));
            const uint64_t owner = childRect ? RefOf(childRect->Find("fields")->Find("m_GameObject")) : 0;
            const JsonValue* object = layout.Object(owner);
            if (object && object->Find("fields")->Find("m_Name") && object->Find("fields")->Find("m_Name")->text == name)
                return owner;
        }
        return 0;
    };
    // The behaviour on the game object that has the field.
    auto behaviourWith = [&](uint64_t gameObject, const char* field) -> const JsonValue* {
        for (const JsonValue& object : document.items)
        {
            const JsonValue* fields = object.Find("fields");
            if (fields && fields->Find(field) && RefOf(fields->Find("m_GameObject")) == gameObject)
                return fields;
        }
        return nullptr;
    };
    std::map<std::string, uint64_t> namedObjects;
    for (const JsonValue& object : document.items)
        if (object.Find("class") && object.Find("class")->text == "GameObject" && object.Find("fields")->Find("m_Name"))
            namedObjects[object.Find("fields")->Find("m_Name")->text] = object.Find("id")->unsignedValue;

    for (int level = 1; level <= 12; ++level)
    {
        char holderName[16];
        snprintf(holderName, sizeof(holderName), "Level%02d", level);
        SCOPED_TRACE(holderName);
        ASSERT_TRUE(namedObjects.count(holderName));
        const JsonValue* script = behaviourWith(namedObjects[holderName], "playPanel");
        ASSERT_NE(script, nullptr) << "the level's script";
        const uint64_t panel = RefOf(script->Find("playPanel"));
        const JsonValue* text = behaviourWith(childNamed(panel, "Text"), "m_Text");
        const JsonValue* resume = behaviourWith(childNamed(panel, "Resume"), "m_OnClick");
        ASSERT_TRUE(text && resume) << "the play panel's text and Resume button";
        const std::string key = text->Find("m_Text")->text;
        for (const auto& [code, table] : m_Texts)
        {
            const auto found = table.find(key);
            ASSERT_NE(found, table.end()) << "[" << code << "] " << key;
            EXPECT_EQ(GoalMismatch(found->second, level, table), "") << "[" << code << "] \"" << found->second << "\"";
        }
        // The panel's Resume goes on with the level and leaves the goal shown.
        for (const JsonValue& call : resume->Find("m_OnClick")->Find("m_PersistentCalls")->Find("m_Calls")->items)
        {
            const JsonValue* argument = call.Find("m_Arguments") ? call.Find("m_Arguments")->Find("m_BoolArgument") : nullptr;
            EXPECT_FALSE(call.Find("m_MethodName")->text == "SetActive" && RefOf(call.Find("m_Target")) == panel && argument && !argument->boolean)
                << "the play panel's Resume hides it";
        }
    }

    // No text of the plant sends the player to another place on the screen:
    // a localized text shows its script's keys, else its authored key.
    const std::map<uint64_t, std::set<std::string>> scriptKeys = KeysOfTextObjects(document);
    for (const TextSource& source : TextsOf(document, "Plant.json"))
    {
        const JsonValue* fields = source.text->Find("fields");
        const auto found = scriptKeys.find(RefOf(fields->Find("m_GameObject")));
        if (found == scriptKeys.end())
            continue;
        std::set<std::string> keys = found->second;
        if (keys.empty() && fields->Find("m_Text"))
            keys.insert(fields->Find("m_Text")->text);
        for (const std::string& key : keys)
            for (const auto& [code, table] : m_Texts)
            {
                const auto found = table.find(key);
                for (const std::string& word : kPlacingWords.at(code))
                    EXPECT_TRUE(found == table.end() || found->second.find(word) == std::string::npos)
                        << "[" << code << "] " << key << " \"" << found->second << "\" points at another place: " << word;
            }
    }
}

// The level pages of the menu show each level's goal as its script tests it,
// in every language, with the same numbers and values as its play panel.
TEST_F(GameTextFitTest, EachLevelsGoalInTheMenuNamesTheGoalItsScriptTestsInEveryLanguage)
{
    JsonValue document;
    ContentError error;
    ASSERT_TRUE(ReadJsonSource(m_Content + "/Menu.json", "Menu.json", document, error)) << error.ToString();
    ASSERT_TRUE(ExpandSourceTemplates(m_Content, "Menu.json", document, error)) << error.ToString();
    const std::map<uint64_t, std::set<std::string>> keys = KeysOfTextObjects(document);
    for (int level = 1; level <= 12; ++level)
    {
        const std::string key = "Level" + std::to_string(level) + "Goal";
        SCOPED_TRACE(key);
        // The text the main menu puts the key on, as the scene authors it.
        std::vector<std::string> authored;
        for (const TextSource& source : TextsOf(document, "Menu.json"))
        {
            const JsonValue* fields = source.text->Find("fields");
            const auto shown = keys.find(RefOf(fields->Find("m_GameObject")));
            if (shown != keys.end() && shown->second.count(key) && fields->Find("m_Text"))
                authored.push_back(fields->Find("m_Text")->text);
        }
        ASSERT_EQ(authored.size(), 1u) << "one text of the menu shows the goal";
        EXPECT_EQ(GoalMismatch(authored.front(), level, m_Texts.at("en")), "") << "as authored: \"" << authored.front() << "\"";
        for (const auto& [code, table] : m_Texts)
        {
            const auto found = table.find(key);
            ASSERT_NE(found, table.end()) << "[" << code << "]";
            EXPECT_EQ(GoalMismatch(found->second, level, table), "") << "[" << code << "] \"" << found->second << "\"";
        }
    }
}
} // namespace
