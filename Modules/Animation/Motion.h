#pragma once
// What the Animator plays, whatever it is made of: its length, speeds,
// looping and humanoid content. A motion keeps the objects that depend on it
// in two lists: its users (objects linked both ways, told by message when
// the motion changes or goes away) and its listeners (runtime data built
// from it, told when that data must be dropped).
#include <cstdint>
#include "Modules/Animation/AnimationListenerList.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Motion : public NamedObject
{
public:
    Motion(MemLabelId label, ObjectCreationMode mode);
    ~Motion() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Forgets the users, then tells every listener the motion is gone and
    // detaches it.
    void CleanupBeforeDelete() override;

    virtual float GetClipDuration() const = 0;
    virtual float GetMeanAngularSpeed() const = 0;
    virtual Vector3f GetMeanVelocity() const = 0;
    virtual float GetApparentMotionSpeed() const = 0;
    virtual bool HasHumanoidCurves() const = 0;
    virtual bool IsLoopTime() const = 0;
    // The instance ids of the clips the motion plays.
    virtual dynamic_array<int32_t> CollectReferencedClips() const = 0;
    virtual bool IsLegacyClip() const = 0;
    // Links the user's list and the motion's both ways.
    virtual void LinkUser(UserList& userList);

    AnimationListenerList& GetListeners() { return m_Listeners; }
    UserList& GetUsers() { return m_Users; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    AnimationListenerList m_Listeners;
    UserList m_Users;
};
