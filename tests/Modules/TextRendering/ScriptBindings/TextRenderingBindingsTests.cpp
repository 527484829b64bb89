// The list fillers of the text generator's bindings, called from script code
// so that their exceptions reach it: null lists, short and long backing arrays.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Modules/TextRendering/Public/TextGenerator.h"
#include "Modules/TextRendering/ScriptBindings/TextRenderingBindings.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/text/TextRenderingModuleTypes.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace TextBindingsTests
{
// The class registration, the assembly list in SetUp and the class lookup in Fill share this name;
// they must agree or the caller class isn't found.
inline constexpr const char kImage[] = "TextRenderingBindingsTests.dll";
// The static script method receives just a list and a number, so the generator reaches it through
// this pointer. It is set in SetUp and cleared in TearDown.
TextRendering::TextGenerator* gGenerator = nullptr;

// Script code that hands a list to one of the three fillers.
struct TextListCaller : KavexObject
{
    // 0 fills vertices, 1 characters and any other value lines. Running the fillers inside a
    // script method lets their exceptions travel through the invoke to the test.
    static void Fill(KavexObject* list, int32_t which)
    {
        auto* target = reinterpret_cast<ScriptingObjectPtr>(list);
        if (which == 0)
            TextRenderingBindings::FillVertexList(*gGenerator, target);
        else if (which == 1)
            TextRenderingBindings::FillCharacterList(*gGenerator, target);
        else
            TextRenderingBindings::FillLineList(*gGenerator, target);
    }
};
} // namespace TextBindingsTests

KX_CLASS(TextBindingsTests::kImage, "TextBindingsTests", "TextListCaller", TextBindingsTests::TextListCaller, KavexObject)
    kx.Flags(kKavexClassPublic);
    // The fixture finds the method by this string and its argument count of two, so a change to
    // either must be made in both places.
    kx.StaticMethod<&Self::Fill>("Fill");
KX_END()

namespace TextBindingsTests
{
namespace
{
using VertexList = System::Collections::Generic::List<QuarnEngine::UIVertex>;

class TextRenderingBindingsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The domain comes first, since the manager start and the class lookups below rely on it.
        // A failed assertion here ends SetUp, and the test body is then skipped.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                   {"QuarnEngine.CoreModule.dll", 2},
                                   {QuarnEngine::kTextRenderingModuleImage, 2},
                                   {kImage, 2}});
        m_Font = MakeFixedTestFont();
        // Points at a member of the fixture, so it is valid only while this test object lives.
        gGenerator = &m_Generator;
        TextRendering::TextGenerationSettings settings;
        // Ten glyphs of advance 10 need 100 units, well within the width of 500, so no glyph is
        // lost to wrapping and the vertex count is 10 * 4 = 40.
        settings.generationExtents = Vector2f(500.0f, 100.0f);
        uint32_t error = 0;
        ASSERT_TRUE(m_Generator.Populate("ABCDEFGHIJ", m_Font, settings, error));
        ASSERT_EQ(m_Generator.GetVertices().size(), 40u);
    }
    void TearDown() override
    {
        gGenerator = nullptr;
        ObjectModelTest::TearDown();
    }

    // The exception's message, "" when none was raised.
    std::string Fill(ScriptingObjectPtr list, int32_t which)
    {
        ScriptingClassPtr caller = Scripting::GetClassFromName(KavexFindImage(kImage), "TextBindingsTests", "TextListCaller");
        // The reference argument is passed as the object pointer itself, the integer by its
        // address.
        void* arguments[2] = {list, &which};
        ScriptingExceptionPtr exception = nullptr;
        // An exception raised by the script method comes back through the out parameter instead of
        // unwinding through the test.
        Scripting::InvokeMethod(Scripting::GetMethodWithArgCount(caller, "Fill", 2), nullptr, arguments, 2, &exception, 0);
        if (!exception)
            return "";
        // The message is read straight from the exception object and prefixed with its class name,
        // which lets a test check type and text in one comparison.
        const core::string message =
            Scripting::ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(reinterpret_cast<KavexException*>(exception)->m_Message));
        return std::string(Scripting::GetClassName(Scripting::GetObjectClass(exception))) + ": " + message.c_str();
    }

    static ScriptingClassPtr VertexClass()
    {
        return Scripting::GetClassFromName(KavexFindImage(QuarnEngine::kTextRenderingModuleImage), "QuarnEngine", "UIVertex");
    }
    // The closed List`1 of UIVertex, found in the base class library by its storage's element class.
    static ScriptingClassPtr VertexListClass()
    {
        const KavexImage* corlib = KavexFindImage("mscorlib.dll");
        ScriptingClassPtr vertexArray = Scripting::GetArrayClass(VertexClass(), 1);
        for (int32_t i = 0; i < KavexImageGetClassCount(corlib); ++i)
        {
            KavexClass* klass = KavexImageGetClass(corlib, i);
            // Closed forms of the generic share the bare name "List`1", so the name alone can't
            // tell them apart; the type of m_Items, an array of UIVertex, settles it.
            if (strcmp(KavexClassGetName(klass), "List`1") != 0)
                continue;
            KavexField* items = KavexClassGetFieldFromName(klass, "m_Items");
            if (items && Scripting::ClassFromType(KavexFieldGetType(items)) == vertexArray)
                return klass;
        }
        // NewVertexList passes this null on, and the tests assert on it before they use the list.
        return nullptr;
    }
    static VertexList* NewVertexList(uint32_t capacity)
    {
        ScriptingClassPtr listClass = VertexListClass();
        if (!listClass)
            return nullptr;
        auto* list = reinterpret_cast<VertexList*>(Scripting::NewObject(listClass));
        // Gives the list a backing array of the wanted capacity directly, without adding elements.
        // Capacity 0 forces a replacement, while 50 leaves room for the 40 vertices.
        list->m_Items = reinterpret_cast<KavexArrayOf<QuarnEngine::UIVertex>*>(
            Scripting::NewScriptingArray(VertexClass(), sizeof(QuarnEngine::UIVertex), capacity));
        return list;
    }

    TextRendering::Font* m_Font = nullptr;
    TextRendering::TextGenerator m_Generator;
};
} // namespace

// Each filler names its own list in the message, so the three texts also prove that the selector
// reached the right one.
TEST_F(TextRenderingBindingsTest, NullListsRaiseArgumentExceptions)
{
    EXPECT_EQ(Fill(nullptr, 0), "ArgumentException: The vertices list cannot be null");
    EXPECT_EQ(Fill(nullptr, 1), "ArgumentException: The characters list cannot be null");
    EXPECT_EQ(Fill(nullptr, 2), "ArgumentException: The lines list cannot be null");
}

TEST_F(TextRenderingBindingsTest, ShortBackingArrayIsReplacedByOneOfExactlyTheCount)
{
    VertexList* list = NewVertexList(0);
    ASSERT_NE(list, nullptr);
    // Read before the fill, as the fill must raise the version exactly once whatever it started
    // from.
    const int32_t version = list->m_Version;
    ASSERT_EQ(Fill(reinterpret_cast<ScriptingObjectPtr>(list), 0), "");
    ASSERT_NE(list->m_Items, nullptr);
    // The new array has exactly 40 slots, with no spare room for growth.
    EXPECT_EQ(list->m_Items->Length(), 40u);
    EXPECT_EQ(list->m_Size, 40);
    EXPECT_EQ(list->m_Version, version + 1);
    // A bytewise comparison, so it holds only while the script-side and native vertex have the
    // same size and field layout.
    EXPECT_EQ(memcmp(&(*list->m_Items)[0], m_Generator.GetVertices().data(), 40 * sizeof(QuarnEngine::UIVertex)), 0);
}

TEST_F(TextRenderingBindingsTest, LongEnoughBackingArrayIsKeptWithItsTail)
{
    VertexList* list = NewVertexList(50);
    ASSERT_NE(list, nullptr);
    // Kept to check identity later: the fill has to write into this very array. Element 45 is
    // marked because it lies past the 40 vertices that get written.
    KavexArrayOf<QuarnEngine::UIVertex>* items = list->m_Items;
    (*items)[45].position.x = 123.0f;
    ASSERT_EQ(Fill(reinterpret_cast<ScriptingObjectPtr>(list), 0), "");
    EXPECT_EQ(list->m_Items, items);
    // The size drops to the 40 filled elements although the array has 50, so the marked element
    // stays in storage but outside the list's contents.
    EXPECT_EQ(list->m_Size, 40);
    EXPECT_EQ((*items)[45].position.x, 123.0f);
    EXPECT_EQ((*items)[0].position.x, m_Generator.GetVertices()[0].position.x);
}
} // namespace TextBindingsTests
