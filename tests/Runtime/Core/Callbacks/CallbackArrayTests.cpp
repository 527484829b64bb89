/*
 * Checks callback arrays whose listeners register, unregister and invoke again while a pass is
 * running. A Script owns one array and the listeners registered in it; every listener uses the
 * same static function, which finds its Listener through the user data, logs the id and then
 * carries out the action set for that id. The case table fills in the actions, runs one pass and
 * compares the calls made and the entries left. Further tests cover the registration forms, the
 * capacity limit, signatures, constant initialisation and a listener that throws.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

namespace
{
using IntArray = CallbackArray<int>;

// What a listener does each time it is called.
struct Action
{
    enum Kind
    {
        kNone,
        kUnregisterSelf,
        kUnregister,
        kRegister,
        // Limited to one extra pass, because the nested pass reaches the same listener again and
        // would otherwise recurse without end.
        kInvokeAgainOnce,
    };
    Kind kind = kNone;
    int target = 0;
};

// Listener points to Script while Script holds listeners by value, so one of them has to be
// declared ahead.
struct Script;

struct Listener
{
    int id;
    Script* script;
};

// Ids index both arrays in Script, so cases can use 0 to 9.
constexpr int kMaxListenerId = 10;

struct Script
{
    IntArray array;
    Listener listeners[kMaxListenerId];
    Action actions[kMaxListenerId];
    std::vector<int> calls;
    bool invokedAgain = false;

    // Each listener points back at this object and its address is handed out as user data, so a
    // Script must stay where it was built.
    Script()
    {
        for (int id = 0; id < kMaxListenerId; ++id)
            listeners[id] = Listener{id, this};
    }
    void Register(int id);
    // The function is the same for all listeners, so the user data alone decides which entry is
    // removed.
    void Unregister(int id) { array.Unregister(&Called, &listeners[id]); }
    std::vector<int> Remaining() const
    {
        std::vector<int> ids;
        // The cast holds because only addresses from the listeners array are ever registered here.
        // The ids come out in array order, which the cases compare too.
        for (uint32_t i = 0; i < array.GetCount(); ++i)
            ids.push_back(static_cast<const Listener*>(array.GetEntry(i).userData)->id);
        return ids;
    }

    static void Called(void* userData, int argument)
    {
        Listener* listener = static_cast<Listener*>(userData);
        Script& script = *listener->script;
        EXPECT_EQ(argument, 7);
        script.calls.push_back(listener->id);
        const Action action = script.actions[listener->id];
        switch (action.kind)
        {
            case Action::kNone:
                break;
            case Action::kUnregisterSelf:
                script.Unregister(listener->id);
                break;
            case Action::kUnregister:
                script.Unregister(action.target);
                break;
            case Action::kRegister:
                script.Register(action.target);
                break;
            case Action::kInvokeAgainOnce:
                if (!script.invokedAgain)
                {
                    script.invokedAgain = true;
                    script.array.Invoke(argument);
                }
                break;
        }
    }
};

void Script::Register(int id)
{
    array.Register(&Called, &listeners[id]);
}

struct ReentrancyCase
{
    const char* name;
    std::vector<int> registered;
    std::vector<std::pair<int, Action>> actions;
    // Removed after all registrations but before the pass, so these are removals outside any
    // invocation.
    std::vector<int> unregisteredBefore;
    std::vector<int> expectedCalls;
    std::vector<int> expectedRemaining;
};

// In the case that removes and registers again, 1 removes itself, 2 adds it back at the end, and
// the same pass reaches it there. It then removes itself once more, giving calls 1, 2, 1 and only
// 2 left.
TEST(CallbackArrayTest, RegistrationAndRemovalCases)
{
    // The nested case runs like this: the outer pass calls 1, then 2, which removes itself, then
    // 3, which starts the inner pass. That one calls 1, 3 and 4, skipping 2, and the outer pass
    // goes on with 4. An inner pass that compacted the array would shift the outer one's position.
    const ReentrancyCase cases[] = {
        {"calls in registration order", {1, 2, 3}, {}, {}, {1, 2, 3}, {1, 2, 3}},
        {"listener unregistering itself", {1, 2, 3}, {{2, {Action::kUnregisterSelf, 0}}}, {}, {1, 2, 3}, {1, 3}},
        {"listener unregistering a later one", {1, 2, 3}, {{1, {Action::kUnregister, 3}}}, {}, {1, 2}, {1, 2}},
        {"listener unregistering an earlier one", {1, 2, 3}, {{3, {Action::kUnregister, 1}}}, {}, {1, 2, 3}, {2, 3}},
        {"listener registering another", {1, 2, 3}, {{2, {Action::kRegister, 4}}}, {}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"removed and re-registered in one pass", {1, 2}, {{1, {Action::kUnregisterSelf, 0}}, {2, {Action::kRegister, 1}}}, {}, {1, 2, 1}, {2}},
        {"unregistering a pair never registered", {1, 2, 3}, {}, {9}, {1, 2, 3}, {1, 2, 3}},
        {"same function, other user data stays", {1, 2, 3}, {}, {2}, {1, 3}, {1, 3}},
        {"nested invocation keeps the outer pass intact", {1, 2, 3, 4},
         {{2, {Action::kUnregisterSelf, 0}}, {3, {Action::kInvokeAgainOnce, 0}}}, {}, {1, 2, 3, 1, 3, 4, 4}, {1, 3, 4}},
    };
    for (const ReentrancyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Script script;
        for (const auto& [id, action] : c.actions)
            script.actions[id] = action;
        for (int id : c.registered)
            script.Register(id);
        for (int id : c.unregisteredBefore)
            script.Unregister(id);

        script.array.Invoke(7);
        EXPECT_EQ(script.calls, c.expectedCalls);
        EXPECT_EQ(script.Remaining(), c.expectedRemaining);
        EXPECT_FALSE(script.array.IsInvoking());
    }
}

int gPlainCalls = 0;
void Plain(int argument)
{
    EXPECT_EQ(argument, 7);
    ++gPlainCalls;
}
void WithUserData(void* userData, int argument)
{
    *static_cast<int*>(userData) += argument;
}

TEST(CallbackArrayTest, EntriesRecordWhichFormWasRegistered)
{
    IntArray array;
    int sum = 0;
    gPlainCalls = 0;
    // When both functions are given the plain one wins, so this entry never calls WithUserData.
    array.Register(&Plain, &WithUserData, &sum);
    array.Register(nullptr, &WithUserData, &sum);
    array.Register(nullptr, nullptr, &sum);
    ASSERT_EQ(array.GetCount(), 2u) << "a registration without a function stores nothing";

    EXPECT_FALSE(array.GetEntry(0).hasUserData);
    EXPECT_EQ(array.GetEntry(0).userData, &sum) << "user data is kept for the plain form too";
    EXPECT_TRUE(array.GetEntry(1).hasUserData);

    array.Invoke(7);
    EXPECT_EQ(gPlainCalls, 1);
    // One call's worth: 14 would mean that the first entry had run the user-data form as well.
    EXPECT_EQ(sum, 7);

    // A plain entry is also found by function and user data together, so the stored pointer has to
    // be passed.
    array.Unregister(&Plain, &sum);
    EXPECT_EQ(array.GetCount(), 1u);
    EXPECT_TRUE(array.IsRegistered(&WithUserData, &sum));
}

TEST(CallbackArrayTest, RegistrationBeyondCapacityIsLoggedAndIgnored)
{
    IntArray array;
    // One element more than the capacity, so the refused registration has its own sum, which must
    // still be 0 after the pass.
    int sums[CallbackArrayBase::kMaxCallback + 1] = {};
    for (uint32_t i = 0; i < CallbackArrayBase::kMaxCallback; ++i)
        array.Register(&WithUserData, &sums[i]);

    {
        // Capture starts once the array is full, so the single entry can only come from the
        // refused registration.
        ScopedLogCapture logs;
        array.Register(&WithUserData, &sums[CallbackArrayBase::kMaxCallback]);

        ASSERT_EQ(logs.Count(), 1u);
        const CapturedLogEntry entry = logs.Entry(0);
        EXPECT_EQ(entry.message, "Callback registration failed. Increase kMaxCallback.");
        // Mode, file and line are compared as literals, so changing any of them in the logging
        // call means changing them here.
        EXPECT_EQ(entry.mode, 0x11);
        EXPECT_EQ(entry.file, "Runtime/Core/Callbacks/CallbackArray");
        EXPECT_EQ(entry.line, 191);
        EXPECT_EQ(entry.instanceID, -1);
    }

    EXPECT_EQ(array.GetCount(), CallbackArrayBase::kMaxCallback);
    EXPECT_FALSE(array.IsRegistered(&WithUserData, &sums[CallbackArrayBase::kMaxCallback]));
    array.Invoke(1);
    for (uint32_t i = 0; i < CallbackArrayBase::kMaxCallback; ++i)
        EXPECT_EQ(sums[i], 1) << i;
    EXPECT_EQ(sums[CallbackArrayBase::kMaxCallback], 0);
}

int gNoArgumentCalls = 0;
void NoArgument() { ++gNoArgumentCalls; }
void ThreeArguments(void* userData, int a, float b, const char* c)
{
    EXPECT_EQ(a, 1);
    // 2.0 is exact in binary, so comparing for equality is fine.
    EXPECT_EQ(b, 2.0f);
    EXPECT_STREQ(c, "three");
    ++*static_cast<int*>(userData);
}

TEST(CallbackArrayTest, SignaturesFromNoneToThreeArguments)
{
    gNoArgumentCalls = 0;
    CallbackArray<> none;
    none.Register(&NoArgument);
    none.Invoke();
    EXPECT_EQ(gNoArgumentCalls, 1);

    int calls = 0;
    CallbackArray<int, float, const char*> three;
    three.Register(&ThreeArguments, &calls);
    three.Invoke(1, 2.0f, "three");
    EXPECT_EQ(calls, 1);
}

// constinit makes the compiler reject a constructor that needs run-time initialisation, so
// compiling this line is most of the test. Such a global is ready before any dynamic initialiser
// runs.
constinit CallbackArray<int> gConstantInitialised;
TEST(CallbackArrayTest, ArraysAreConstantInitialised)
{
    EXPECT_EQ(gConstantInitialised.GetCount(), 0u);
}
}

namespace
{
void ThrowingListener() { throw 1; }
}

TEST(CallbackArrayTest, ThrowingListenerEndsThePass)
{
    CallbackArray<> array;
    array.Register(&ThrowingListener);
    EXPECT_THROW(array.Invoke(), int);
    // The exception leaves through Invoke, which must still end the pass. If the array counted as
    // invoking, the removal below would not compact at once and the count would stay 1.
    EXPECT_FALSE(array.IsInvoking());

    // Removal outside a pass compacts at once again.
    array.Unregister(&ThrowingListener);
    EXPECT_EQ(array.GetCount(), 0u);
}
