// The listeners of an animation asset: notified over a copy of the list,
// detached all at once, each record keeping the list in step.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationListenerList.h"
#include "Modules/Animation/kinora/AnimationListener.h"

namespace
{
// Recorder owns a User and User points to a Recorder, so one must be declared ahead. The
// unique_ptr may name the incomplete type because Recorder is first destroyed in the tests, where
// User is complete.
struct User;

// Shared by the users of a test: it gathers their calls in order and tells the callback what to
// disturb while a walk is running.
struct Recorder
{
    std::vector<std::string> calls;
    // Compared by address with the listener being called; not owned.
    AnimationListener* removeOnCall = nullptr;
    // A user destroyed by the first callback that runs.
    std::unique_ptr<User> destroyOnCall;
};

struct User
{
    const char* name;
    Recorder* recorder;
    AnimationListener listener;

    // userData must be the User that holds the listener. The call is noted as name and argument,
    // such as "a:0" from NotifyAll(0) or "a:1" from NotifyAndDetachAll, before anything is
    // removed.
    static void Callback(void* userData, int argument)
    {
        User& user = *static_cast<User*>(userData);
        user.recorder->calls.push_back(std::string(user.name) + ":" + std::to_string(argument));
        if (user.recorder->removeOnCall == &user.listener)
            user.listener.Clear();
        // Does nothing once the pointer is empty, so only the first callback destroys a user.
        user.recorder->destroyOnCall.reset();
    }
};
} // namespace

TEST(AnimationListenerList, AListenerRemovingItselfDuringNotifyAllLeavesTheWalkAlone)
{
    Recorder recorder;
    AnimationListenerList list;
    User a{"a", &recorder, {}}, b{"b", &recorder, {}}, c{"c", &recorder, {}};
    for (User* user : {&a, &b, &c})
        user->listener.Set(&list, user, &User::Callback);
    // b stands in the middle: if the walk used the live list, its removal would move c into b's
    // place and c could be skipped.
    recorder.removeOnCall = &b.listener;
    list.NotifyAll(0);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"a:0", "b:0", "c:0"}));
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(b.listener.GetList(), nullptr);
    recorder.calls.clear();
    list.NotifyAll(0);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"a:0", "c:0"}));
}

TEST(AnimationListenerList, NotifyAndDetachAllEmptiesTheListAndEveryRecord)
{
    Recorder recorder;
    AnimationListenerList list;
    User a{"a", &recorder, {}}, b{"b", &recorder, {}};
    a.listener.Set(&list, &a, &User::Callback);
    // Destroyed by a's callback, before its own would run: no record is
    // touched after the callbacks start.
    recorder.destroyOnCall = std::make_unique<User>(User{"doomed", &recorder, {}});
    // Registered between a and b with neither callback nor user data, so a's callback destroys a
    // record whose turn is still to come.
    recorder.destroyOnCall->listener.Set(&list, nullptr, nullptr);
    b.listener.Set(&list, &b, &User::Callback);
    list.NotifyAndDetachAll();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"a:1", "b:1"}));
    EXPECT_TRUE(list.IsEmpty());
    for (User* user : {&a, &b})
    {
        EXPECT_EQ(user->listener.GetList(), nullptr);
        EXPECT_EQ(user->listener.GetUserData(), nullptr);
        EXPECT_EQ(user->listener.GetCallback(), nullptr);
    }
    recorder.calls.clear();
    list.NotifyAll(0);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(AnimationListenerList, ARecordAddedTwiceLosesOneEntryPerRemove)
{
    Recorder recorder;
    AnimationListenerList list;
    User a{"a", &recorder, {}};
    a.listener.Set(&list, &a, &User::Callback);
    // Set has already entered the record once; adding it directly gives the same record a second
    // entry.
    list.Add(a.listener);
    EXPECT_EQ(list.GetCount(), 2u);
    list.Remove(a.listener);
    EXPECT_EQ(list.GetCount(), 1u);
    list.NotifyAll(0);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"a:0"}));
    list.Remove(a.listener);
    EXPECT_TRUE(list.IsEmpty());
    list.Remove(a.listener);
    EXPECT_TRUE(list.IsEmpty()) << "an absent record is ignored";
}

TEST(AnimationListenerList, CopiesJoinTheListAndDestroyedRecordsLeaveIt)
{
    Recorder recorder;
    AnimationListenerList list;
    AnimationListenerList other;
    User a{"a", &recorder, {}};
    a.listener.Set(&list, &a, &User::Callback);
    {
        // Copying a record registers the copy as well, which raises the count from 1 to 2.
        AnimationListener copy(a.listener);
        EXPECT_EQ(copy.GetList(), &list);
        EXPECT_EQ(list.GetCount(), 2u);
        AnimationListener moved;
        moved.Set(&other, &a, &User::Callback);
        // The target leaves the list it was on and joins the source's, making three entries. Both
        // local records leave at the end of the block, so one remains.
        moved = a.listener;
        EXPECT_TRUE(other.IsEmpty()) << "assignment leaves the old list";
        EXPECT_EQ(list.GetCount(), 3u);
    }
    EXPECT_EQ(list.GetCount(), 1u);
    // Setting a record that is already listed moves it: the old list loses its entry.
    a.listener.Set(&other, &a, &User::Callback);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(other.GetCount(), 1u);
}

TEST(AnimationListenerList, AListGoneWithListenersStillInItLeavesThemUntoldAndWithoutIt)
{
    Recorder recorder;
    User a{"a", &recorder, {}};
    {
        // The list dies at the end of this block, before the record. It has to clear the record's
        // pointer, or the later Clear would reach into a destroyed list.
        auto list = std::make_unique<AnimationListenerList>();
        a.listener.Set(list.get(), &a, &User::Callback);
    }
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(a.listener.GetList(), nullptr);
    // Clearing (and destroying) the record touches no list.
    a.listener.Clear();
    EXPECT_EQ(a.listener.GetCallback(), nullptr);
}
