// The layout utility from script code: what ReserveRect measures and
// records in a Layout event and hands out afterwards, groups opened in Used
// events, the top group laid out within the screen, one tree per owner,
// the logged misuses, and a control sequence that changes between the
// Layout event and the Repaint, run through the GUI manager.
#include <vector>
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Modules/IMGUI/ScriptBindings/GUIStyleDrawBindings.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreSceneTypes.h"
#include "managed/imgui/GUILayout.h"
#include "managed/imgui/GUILayoutGroup.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/imgui/IMGUIScriptTestSupport.h"

namespace IMGUIScriptTests
{
inline constexpr char kLayoutScriptsImage[] = "IMGUIScriptTests.dll";

// Lays out one label, but asks for a second one in every later event.
struct SkippingLayoutScript : QuarnEngine::KavexBehaviour
{
    void OnGUI()
    {
        QuarnEngine::GUILayout::Label(KavexStringNew("shown"), nullptr);
        if (QuarnEngine::Event::get_current()->get_type() != QuarnEngine::kEventLayout)
            QuarnEngine::GUILayout::Label(KavexStringNew("not laid out"), nullptr);
    }
};
} // namespace IMGUIScriptTests

KX_CLASS(IMGUIScriptTests::kLayoutScriptsImage, "IMGUIScriptTests", "SkippingLayoutScript", IMGUIScriptTests::SkippingLayoutScript,
         QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_METHOD(OnGUI)
KX_END()

namespace IMGUIScriptTests
{
namespace
{
namespace QE = QuarnEngine;

// The measuring call as the native style answers it, unless a test asks
// for a size of its own; the constraints of the last call either way.
bool gFakeMeasure = false;
Vector2f gFakeSize;
Vector2f gLastConstraints;

void MeasureWithConstraints(ScriptingObjectPtr self, ScriptingObjectPtr content, const Vector2f& maximum, Vector2f& result)
{
    gLastConstraints = maximum;
    if (gFakeMeasure)
        result = gFakeSize;
    else
        GUIStyleBindings::Internal_CalcSizeWithConstraints_Injected(self, content, maximum, result);
}

void RegisterMeasureRecorder(void*)
{
    RegisterInternalCall("QuarnEngine.GUIStyle::Internal_CalcSizeWithConstraints_Injected",
                         reinterpret_cast<const void*>(&MeasureWithConstraints));
}
// After the engine's own calls (order 10).
StaticInitCleanupEntry gMeasureRecorderStaticInit(&RegisterMeasureRecorder, nullptr, 11);

class GUILayoutUtilityScriptTest : public IMGUIScriptTest
{
protected:
    void SetUp() override
    {
        IMGUIScriptTest::SetUp();
        gFakeMeasure = false;
        CreateScreenManager();
        GetScreenManager().SetResolution(200, 100);
    }
    void TearDown() override
    {
        gFakeMeasure = false;
        DestroyScreenManager();
        IMGUIScriptTest::TearDown();
    }
    // A control of that width, 10 high, that does not stretch.
    QE::Rect Reserve(float width)
    {
        if (!m_Fixed)
        {
            m_Fixed = NamedStyle("fixed");
            static_cast<::GUIStyle*>(m_Fixed->m_Ptr)->m_StretchWidth = false;
        }
        gFakeMeasure = true;
        gFakeSize = Vector2f(width, 10);
        return QE::GUILayoutUtility::ReserveRect(QE::GUIContent::get_none(), m_Fixed, nullptr);
    }
    static QE::GUILayoutGroup* Top() { return QE::GUILayoutUtility::get_current()->m_TopGroup; }

    QE::GUIStyle* m_Fixed = nullptr;
};

TEST_F(GUILayoutUtilityScriptTest, ReserveRectMeasuresWithTheLastMaximumsAndRecordsTheSizeRoundedUp)
{
    const QE::Rect placeholder(0, 0, 1, 1);
    BeginPass(QE::kEventLayout);
    QE::GUILayoutUtility::BeginLayoutPass(1);
    gFakeMeasure = true;
    gFakeSize = Vector2f(10.2f, 3.7f);
    QE::GUIStyle* style = NamedStyle("measured");
    const struct
    {
        std::vector<std::pair<int32_t, float>> options;
        Vector2f constraints;
    } cases[] = {
        {{}, Vector2f(0, 0)},
        {{{QE::kLayoutMaxWidth, 100}}, Vector2f(100, 0)},
        {{{QE::kLayoutMaxWidth, 100}, {QE::kLayoutMaxHeight, 30}, {QE::kLayoutMaxWidth, 60}}, Vector2f(60, 30)},
    };
    for (const auto& c : cases)
    {
        auto* options = static_cast<QE::GUILayoutOptions*>(KavexArrayNew(gKavexClassSlot<QE::GUILayoutOption>, c.options.size()));
        for (size_t i = 0; i < c.options.size(); ++i)
            KavexGCWriteBarrier(&(*options)[i], QE::NewGUILayoutOption(c.options[i].first, c.options[i].second));
        EXPECT_TRUE(QE::GUILayoutUtility::ReserveRect(Content("x"), style, options).Equals(placeholder));
        EXPECT_EQ(gLastConstraints, c.constraints);
    }
    ASSERT_EQ(Top()->EntryCount(), 3);
    QE::GUILayoutEntry* measured = Top()->EntryAt(0);
    EXPECT_EQ(measured->minWidth, 11.0f);
    EXPECT_EQ(measured->maxWidth, 11.0f);
    EXPECT_EQ(measured->minHeight, 4.0f);
    EXPECT_EQ(measured->maxHeight, 4.0f);
    EXPECT_EQ(measured->m_Style, style);
    EXPECT_EQ(Top()->EntryAt(1)->maxWidth, 100.0f) << "the options apply after the measured size";
}

TEST_F(GUILayoutUtilityScriptTest, LaterEventsGetThePlacedRectanglesInOrderAndUsedEventsThePlaceholder)
{
    BeginPass(QE::kEventLayout);
    QE::GUILayoutUtility::BeginLayoutPass(1);
    Reserve(30);
    Reserve(50);
    QE::GUILayoutUtility::LayoutTopGroup();

    BeginPass(QE::kEventUsed);
    QE::GUILayoutUtility::BeginLayoutPass(1);
    EXPECT_TRUE(Reserve(30).Equals(QE::Rect(0, 0, 1, 1)));
    QE::GUILayoutGroup* opened = QE::GUILayoutUtility::BeginGroup(QE::GUIStyle::get_none(), nullptr, QE::GUILayoutGroupType());
    EXPECT_EQ(Top(), opened) << "a Used event opens a new group too";
    QE::GUILayoutUtility::EndGroup();

    BeginPass(QE::kEventRepaint);
    QE::GUILayoutUtility::BeginLayoutPass(1);
    EXPECT_TRUE(Reserve(0).Equals(QE::Rect(0, 0, 30, 10)));
    EXPECT_TRUE(Reserve(0).Equals(QE::Rect(0, 10, 50, 10)));
}

TEST_F(GUILayoutUtilityScriptTest, AnOwnersTopGroupIsLaidOutNoWiderThanTheScreenNorThanItsContent)
{
    for (const auto& [content, width] : {std::pair{300.0f, 200.0f}, {120.0f, 120.0f}})
    {
        BeginPass(QE::kEventLayout);
        QE::GUILayoutUtility::BeginLayoutPass(1);
        Reserve(content);
        QE::GUILayoutUtility::LayoutTopGroup();
        EXPECT_EQ(Top()->rect.m_Width, width) << content;
        EXPECT_EQ(Top()->rect.m_Height, 10.0f) << content;
    }
    // To the screen: the whole screen, whatever the content.
    QE::GUILayoutUtility::LayoutTopGroupToScreen();
    EXPECT_EQ(Top()->rect.m_Width, 200.0f);
    EXPECT_EQ(Top()->rect.m_Height, 100.0f);
}

TEST_F(GUILayoutUtilityScriptTest, TwoOwnersKeepTheirTreesAcrossEachOthersPasses)
{
    for (const auto& [owner, width] : {std::pair{1, 40.0f}, {2, 70.0f}})
    {
        BeginPass(QE::kEventLayout);
        QE::GUILayoutUtility::BeginLayoutPass(owner);
        Reserve(width);
        QE::GUILayoutUtility::LayoutTopGroup();
    }
    for (const auto& [owner, width] : {std::pair{1, 40.0f}, {2, 70.0f}, {1, 40.0f}})
    {
        BeginPass(QE::kEventRepaint);
        QE::GUILayoutUtility::BeginLayoutPass(owner);
        if (owner == 1)
            Top()->ResetCursor(); // a second Repaint without a Layout continues where the first stopped
        EXPECT_EQ(Reserve(0).m_Width, width) << owner;
    }
    EXPECT_EQ(StoredLayoutCount(), 2);
}

TEST_F(GUILayoutUtilityScriptTest, AnOwnersTreeGoesWithTheSceneThatUnloadsTheOwner)
{
    ::GameObject* staying = NewRegisteredObject<::GameObject>();
    ::GameObject* going = NewRegisteredObject<::GameObject>();
    const int32_t stays = staying->GetInstanceID(), goes = going->GetInstanceID();
    for (const int32_t owner : {stays, goes})
    {
        BeginPass(QE::kEventLayout);
        QE::GUILayoutUtility::BeginLayoutPass(owner);
        Reserve(40);
        QE::GUILayoutUtility::LayoutTopGroup();
    }
    QE::GUILayoutUtility::SelectLayoutCache(7, true);
    ASSERT_EQ(StoredLayoutCount(), 2);
    DestroySingleObject(going);
    // The scene manager's event, as the engine raises it after an unload.
    QE::SceneManagement::Scene scene{3};
    KavexMethod* unloaded = QE::CoreFindDeclaredMethod(gKavexClassSlot<QE::SceneManagement::SceneManager>, "Internal_SceneUnloaded", 1);
    ASSERT_NE(unloaded, nullptr);
    void* arguments[] = {&scene};
    QE::CoreInvokeOrRaise(unloaded, nullptr, arguments);
    EXPECT_EQ(StoredLayoutCount(), 1);
    EXPECT_NE(StoredLayout(stays), nullptr);
    EXPECT_EQ(StoredLayout(goes), nullptr);
    EXPECT_EQ(StoredLayoutCount(true), 1) << "windows' trees stay";
}

TEST_F(GUILayoutUtilityScriptTest, MisusesAreLoggedOrRaisedWithoutChangingTheTree)
{
    BeginPass(QE::kEventLayout);
    QE::GUILayoutUtility::BeginLayoutPass(1);
    QE::GUILayoutGroup* top = Top();
    {
        // The first extra end pops the top group; entries then go nowhere.
        ScopedLogCapture capture;
        QE::GUILayoutUtility::EndGroup();
        EXPECT_NE(Top(), top);
        EXPECT_EQ(capture.Count(), 0u);
        QE::GUILayoutGroup* detached = Top();
        QE::GUILayoutUtility::EndGroup();
        EXPECT_EQ(capture.Count(), 1u) << "no group is open";
        EXPECT_EQ(Top(), detached);
    }
    {
        ScopedLogCapture capture;
        KavexGCWriteBarrier(&QE::GUILayoutUtility::get_current()->m_TopGroup, static_cast<QE::GUILayoutGroup*>(nullptr));
        EXPECT_EQ(CallManaged(Method<QE::GUILayoutUtility>("LayoutTopGroupToScreen", 0), nullptr).exception, "");
        EXPECT_EQ(capture.Count(), 1u);
    }
    auto* notAGroup = static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<QE::GUILayoutEntry>));
    EXPECT_EQ(CallManaged(Method<QE::GUILayoutUtility>("CreateGroupOfType", 1), nullptr, {notAGroup}).exception, "ArgumentException");
    EXPECT_EQ(CallManaged(Method<QE::GUILayoutUtility>("CreateGroupOfType", 1), nullptr, {nullptr}).exception, "ArgumentException");

    // A group asked for where a control was recorded.
    BeginPass(QE::kEventLayout);
    QE::GUILayoutUtility::BeginLayoutPass(3);
    Reserve(10);
    BeginPass(QE::kEventRepaint);
    QE::GUILayoutUtility::BeginLayoutPass(3);
    QE::GUIStyle* none = QE::GUIStyle::get_none();
    KavexTypeObject* type = QE::GUILayoutGroupType();
    const ManagedCallResult mismatch = CallManaged(Method<QE::GUILayoutUtility>("BeginGroup", 3), nullptr, {none, nullptr, type});
    EXPECT_EQ(mismatch.exception, "ArgumentException");
    EXPECT_EQ(mismatch.message.back(), '7') << "ends with the event type: " << mismatch.message;
}

TEST_F(GUILayoutUtilityScriptTest, AControlTheLayoutEventDidNotRecordEndsTheGUIMethodWithAnErrorLoggedForTheComponent)
{
    ASSERT_NE(InstallDefaultSkin(), nullptr);
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string("SkippingLayoutScript"), core::string("IMGUIScriptTests"), core::string(kLayoutScriptsImage));
    script->AwakeFromLoad(0);
    RegisterScript(m_Manager->GetScriptList(), script);
    ::GameObject* gameObject = NewRegisteredObject<::GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<::Transform>());
    gameObject->Activate();
    ::KavexBehaviour* behaviour = NewRegisteredObject<::KavexBehaviour>();
    gameObject->AddComponentInternal(behaviour);
    behaviour->SetScript(script);

    ScopedLogCapture capture;
    InputEvent repaint(0);
    repaint.type = QE::kEventRepaint;
    IMGUI::GetGUIManager()->DoGUIEvent(repaint, IMGUI::GUIManager::Mode::kRepaint);
    ASSERT_EQ(capture.CountContaining("only 1 controls"), 1u);
    for (const CapturedLogEntry& entry : capture.Entries())
    {
        if (entry.message.find("only 1 controls") != std::string::npos)
        {
            EXPECT_EQ(entry.instanceID, behaviour->GetInstanceID());
        }
    }
}
} // namespace
} // namespace IMGUIScriptTests
