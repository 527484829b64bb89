#pragma once
// Brings the object model up for a test the way engine start-up does: all
// engine classes (and the test's own) registered, types numbered, the message
// handler set up, the manager types found and the class callbacks run.
//
//     class MyTest : public ObjectModelTest
//     {
//         void RegisterTestClasses() override { TestThing::RegisterClass("Test"); }
//     };
#include <gtest/gtest.h>

using RegisterTestClassesFunction = void (*)();

// Starts from a fresh registry holding only the Object type.
void StartObjectModelForTests(RegisterTestClassesFunction registerTestClasses = nullptr);
// Destroys every live object, runs the class clean-ups and leaves a fresh
// registry behind (as after runtime start-up).
void StopObjectModelForTests();

class ObjectModelTest : public ::testing::Test
{
public:
    void RegisterTestClassesForSupport() { RegisterTestClasses(); }

protected:
    void SetUp() override;
    void TearDown() override;
    virtual void RegisterTestClasses() {}
};
