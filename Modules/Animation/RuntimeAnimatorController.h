#pragma once
// The base of the controllers an Animator plays (state machines and clip
// overrides). It keeps who uses the controller, two-way links to the clips
// it plays (so a clip's change or deletion reaches it), and the listeners of
// playables that cache controller data.
#include <cstdint>
#include "Modules/Animation/AnimationListenerList.h"
#include "Modules/Animation/AnimationModuleRecords.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
class KavexBehaviour;
struct AnimationSetBindings;
struct StateMachineBehaviourVectorDescription;
namespace kinora
{
struct ControllerConstant;
}

class RuntimeAnimatorController : public NamedObject
{
public:
    RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode);
    ~RuntimeAnimatorController() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Tells the users the controller changed, forgets clips and users (both
    // sides of every link), then detaches every listener.
    void CleanupBeforeDelete() override;

    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;
    void VirtualTransfer(SafeBinaryRead& transfer) override;

    // Null here; an override controller answers the controller it overrides.
    virtual RuntimeAnimatorController* GetOverriddenController() const { return nullptr; }

    // What Animators and controller playables read of a controller. Here: no
    // constant, no binding, no clips, no behaviours, no text.
    virtual const kinora::ControllerConstant* GetControllerConstant(bool forceBuild) const;
    virtual AnimationSetBindings* GetAnimationSetBinding() const;
    virtual const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() const;
    virtual core::string StringFromID(uint32_t id) const;
    virtual const dynamic_array<PPtr<KavexBehaviour>>& GetStateMachineBehaviours() const;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const;
    virtual bool HasMultiThreadedStateMachine() const { return true; }
    // Null but for an override controller: its clip pairs.
    virtual const dynamic_array<AnimationClipOverride>* GetAnimationClipOverrides() const { return nullptr; }
    // Relinks the controller to exactly the live clips CollectClipIDs names,
    // once per mention.
    virtual void RebuildClipLinks();
    // The instance ids of every clip the controller plays.
    virtual dynamic_array<int32_t> CollectClipIDs() const = 0;

    // The message to every user, last link first.
    void NotifyUsers(const MessageIdentifier& message);
    // Links the user's list and the controller's both ways.
    void LinkUser(UserList& userList) { UserList::LinkLists(userList, m_Users); }

    UserList& GetUsers() { return m_Users; }
    UserList& GetClipLinks() { return m_ClipLinks; }
    AnimationListenerList& GetListeners() { return m_Listeners; }

    // The base's stored part, for the concrete controllers' own transfers.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    UserList m_Users;
    UserList m_ClipLinks;
    AnimationListenerList m_Listeners;
};
