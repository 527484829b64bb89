// The controller base: clip links that follow the live clips, users told of
// modifications and deletion, listeners detached on deletion.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/RuntimeAnimatorController.h"
#include "Modules/Animation/kinora/AnimationListener.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "tests/Modules/Animation/AnimationCurveFixtures.h"
#include "tests/Modules/Animation/AnimationScriptTestFixture.h"

namespace ControllerTests
{
Type gTestControllerType;
Type gControllerUserType;
// Shared by both message handlers in order of arrival, so a test can check who was told and in
// which order. SetUp empties it.
std::vector<std::string> gNotices;

// A controller playing a fixed list of clip ids.
class TestController : public RuntimeAnimatorController
{
public:
    TestController(MemLabelId label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode) {}
    static const Type* GetClassType() { return &gTestControllerType; }
    const Type* GetType() const override { return &gTestControllerType; }
    // Ids are handed back as they stand, with duplicates and ids of destroyed clips, so that the
    // base class has to deal with both.
    dynamic_array<int32_t> CollectClipIDs() const override
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        for (int32_t id : m_Clips)
            ids.push_back(id);
        return ids;
    }
    std::vector<int32_t> m_Clips;
};

// A component that listens to a controller through its user list. The tag tells two users apart in
// gNotices, because the handlers only receive the object.
class ControllerUser : public Component
{
public:
    ControllerUser(MemLabelId label, ObjectCreationMode mode) : Component(label, mode), m_Users(this, kMemAnimation) {}
    // Drops the links before the members go, so that no controller is left pointing at a destroyed
    // user.
    ~ControllerUser() override { m_Users.Clear(); }
    static const Type* GetClassType() { return &gControllerUserType; }
    const Type* GetType() const override { return &gControllerUserType; }
    UserList m_Users;
    std::string m_Tag;
};

void Record(Object* receiver, int32_t, MessageData&)
{
    // The cast holds because this handler is registered for gControllerUserType only.
    gNotices.push_back(static_cast<ControllerUser*>(receiver)->m_Tag + ":modified");
}

void RecordOverride(Object* receiver, int32_t, MessageData&)
{
    gNotices.push_back(static_cast<ControllerUser*>(receiver)->m_Tag + ":override");
}

// Two messages get two handlers, so the suffix of a notice shows which message came.
void RegisterUserHandlers()
{
    GetMessageHandler().RegisterMessageCallback(&gControllerUserType, kOnDidModifyAnimatorController, &Record, nullptr);
    GetMessageHandler().RegisterMessageCallback(&gControllerUserType, kOnDidModifyOverrideClip, &RecordOverride, nullptr);
}
} // namespace ControllerTests

namespace
{
using ControllerTests::ControllerUser;
using ControllerTests::TestController;

class RuntimeAnimatorControllerTest : public AnimationScriptTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc controller = MakeTypeRegistration(&ControllerTests::gTestControllerType, RuntimeAnimatorController::GetClassType(),
                                                               "TestController", "", 5801, sizeof(TestController), false);
        controller.init.factory = &ProduceObjectOfClass<TestController>;
        RegisterRuntimeType(controller);
        TypeRegistrationDesc user = MakeTypeRegistration(&ControllerTests::gControllerUserType, Component::GetClassType(), "ControllerUser", "", 5802,
                                                         sizeof(ControllerUser), false);
        user.init.factory = &ProduceObjectOfClass<ControllerUser>;
        // The handlers are hooked up through the type's own initialization step, so no test needs
        // to register them itself.
        user.initializeClass = &ControllerTests::RegisterUserHandlers;
        RegisterRuntimeType(user);
    }
    void SetUp() override
    {
        AnimationScriptTest::SetUp();
        // Done after the base set-up, so that each test starts with an empty list whatever
        // happened earlier.
        ControllerTests::gNotices.clear();
    }
    ControllerUser* NewUser(const char* name)
    {
        ControllerUser* user = NewRegisteredObject<ControllerUser>();
        user->m_Tag = name;
        return user;
    }
};

// Keeps the argument of each call to Hear; the length of the list therefore also shows how often
// the listener was called.
struct ControllerListenerRecord
{
    std::vector<int> arguments;
    static void Hear(void* user, int argument) { static_cast<ControllerListenerRecord*>(user)->arguments.push_back(argument); }
};
} // namespace

// The number checked here is a persistent type id.
TEST_F(RuntimeAnimatorControllerTest, TheBaseIsRegisteredAbstractUnderItsId)
{
    const Type* type = RuntimeAnimatorController::GetClassType();
    EXPECT_STREQ(type->GetName(), "RuntimeAnimatorController");
    EXPECT_EQ(type->GetPersistentTypeID(), 93);
    EXPECT_TRUE(type->IsAbstract());
    EXPECT_EQ(type->GetBaseClass(), NamedObject::GetClassType());
}

TEST_F(RuntimeAnimatorControllerTest, ClipLinksFollowTheLiveClipsOncePerMention)
{
    AnimationClip* walk = AnimationTests::NewClip();
    AnimationClip* run = AnimationTests::NewClip();
    AnimationClip* gone = AnimationTests::NewClip();
    // The id is read while the clip is alive; after the next line only the number is left, which
    // is what a stale reference looks like.
    const int32_t goneID = gone->GetInstanceID();
    DestroySingleObject(gone);
    TestController* controller = NewRegisteredObject<TestController>();
    // Four mentions: walk twice, run once and one dead id. Three links should come out of them.
    controller->m_Clips = {walk->GetInstanceID(), goneID, run->GetInstanceID(), walk->GetInstanceID()};

    controller->RebuildClipLinks();
    EXPECT_EQ(controller->GetClipLinks().GetSize(), 3u) << "the destroyed clip is skipped";
    EXPECT_EQ(walk->GetUsers().GetSize(), 2u) << "a clip used twice gets two links";
    EXPECT_EQ(run->GetUsers().GetSize(), 1u);

    // Dropping walk from the list has to remove both of its links, while run keeps exactly one
    // instead of gaining a second from the new rebuild.
    controller->m_Clips = {run->GetInstanceID()};
    controller->RebuildClipLinks();
    EXPECT_EQ(walk->GetUsers().GetSize(), 0u) << "one rebuild removes both";
    EXPECT_EQ(run->GetUsers().GetSize(), 1u);

    // Two links to the same clip are set up again, this time to be removed by deletion rather than
    // by a rebuild.
    controller->m_Clips = {walk->GetInstanceID(), walk->GetInstanceID()};
    controller->RebuildClipLinks();
    EXPECT_EQ(walk->GetUsers().GetSize(), 2u);
    DestroySingleObject(controller);
    EXPECT_EQ(walk->GetUsers().GetSize(), 0u) << "deletion removes both";
    EXPECT_EQ(run->GetUsers().GetSize(), 0u);
    // The clips outlive the controller, so their user lists could still be read after it was gone.
    DestroySingleObject(walk);
    DestroySingleObject(run);
}

TEST_F(RuntimeAnimatorControllerTest, DeletionTellsEachUserOnceBeforeUnlinkingThenDetachesListeners)
{
    TestController* controller = NewRegisteredObject<TestController>();
    ControllerUser* a = NewUser("a");
    ControllerUser* b = NewUser("b");
    // a is linked before b, and the notices below come in the opposite order.
    controller->LinkUser(a->m_Users);
    controller->LinkUser(b->m_Users);
    ControllerListenerRecord record;
    AnimationListener listener;
    // The listener hangs on the controller's own list, which dies with the controller; the last
    // check of this test depends on that.
    listener.Set(&controller->GetListeners(), &record, &ControllerListenerRecord::Hear);

    // An explicit notification reaches both users and leaves the links alone, as the deletion
    // below still finds them.
    controller->NotifyUsers(kOnDidModifyOverrideClip);
    EXPECT_EQ(ControllerTests::gNotices, (std::vector<std::string>{"b:override", "a:override"})) << "last link first";
    ControllerTests::gNotices.clear();

    DestroySingleObject(controller);
    // The users can only hear this while they are still linked, so the notices must go out before
    // the lists are emptied. One entry per user shows that nobody is told twice.
    EXPECT_EQ(ControllerTests::gNotices, (std::vector<std::string>{"b:modified", "a:modified"}));
    EXPECT_EQ(a->m_Users.GetSize(), 0u);
    EXPECT_EQ(b->m_Users.GetSize(), 0u);
    // Exactly one call, with the argument 1, reaches the listener during deletion.
    EXPECT_EQ(record.arguments, std::vector<int>{1});
    // The listener object outlives the controller, so it must be left without a pointer to the
    // destroyed list.
    EXPECT_EQ(listener.GetList(), nullptr);
}
