#pragma once
// Game objects with transforms and constraints on them, for the constraint
// set-up, job and manager tests.
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>
#include "Modules/Animation/ConstraintManager.h"
#include "Modules/Animation/Constraints.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Animation/AnimationTestObjects.h"
#include "tests/Support/ObjectModelTestSupport.h"

class ConstraintTest : public ObjectModelTest
{
protected:
    // An active game object at this local position.
    static GameObject* MakeObject(const Vector3f& position = Vector3f::zero, GameObject* parent = nullptr)
    {
        GameObject* object = NewActiveGameObject(parent ? parent->GetTransformPtr() : nullptr);
        object->GetTransformPtr()->SetLocalPosition(position);
        return object;
    }

    // A constraint of class T on the object, enabled, with these sources
    // (a null transform stands for a reference that does not resolve).
    template <class T>
    static T& AddConstraint(GameObject& object, std::initializer_list<std::pair<Transform*, float>> sources = {})
    {
        T* constraint = NewRegisteredObject<T>();
        for (const auto& [transform, weight] : sources)
        {
            ConstraintSource source;
            source.sourceTransform.SetInstanceID(transform ? transform->GetInstanceID() : 987654321);
            source.weight = weight;
            constraint->GetSources().push_back(source);
        }
        object.AddComponentInternal(constraint);
        constraint->AwakeFromLoad(0);
        return *constraint;
    }

    static Transform& TransformOf(GameObject& object) { return *object.GetTransformPtr(); }
    static ConstraintManager& Manager() { return *GetConstraintManager(); }
};

inline void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}
