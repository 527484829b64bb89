// The Animator's evaluation set-up and tear-down: avatar data, the motions
// of its bound outputs and the bindings built from them, the evaluation
// records its playables read, and the bound playables' buffers.
#include <new>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorBindings.h"
#include "Modules/Animation/AnimatorEvaluationData.h"
#include "Modules/Animation/Avatar.h"
#include "Modules/Animation/AvatarBuilder.h"
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/RuntimeAnimatorController.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Modules/Animation/kinora/AvatarRecords.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/ValueArray.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
const char kSetupSourceFile[] = "Modules/Animation/AnimatorEvaluationSetup.cpp";

// The animation node an output feeds its target from.
AnimationPlayable* BoundNode(const AnimatorBoundPlayable& bound)
{
    // The source is held by handle, so a playable that has been destroyed since shows up as null
    // here and the output counts as having no node.
    Playable* source = GetPlayableFromHandle(bound.m_Source);
    if (!source)
        return nullptr;
    // A source that is itself an animation node is used directly and the port plays no part.
    // Otherwise the port picks the input of the source that is followed to an animation node.
    if (source->GetDataType() == kPlayableDataAnimation)
        return static_cast<AnimationPlayable*>(source);
    return AnimationPlayable::GetAnimationInput(source, bound.m_SourcePort);
}

// Depth first, each node before its inputs, looking through playables of other data types.
template <class Visit>
void VisitSubtree(AnimationPlayable& node, const Visit& visit)
{
    // The recursion has no guard against cycles, so callers test HasCycle on the graph first. A
    // node reached along two paths is visited twice, which means a visitor must tolerate repeats.
    visit(node);
    for (int32_t i = 0; i < node.GetInputCount(); ++i)
        if (AnimationPlayable* input = AnimationPlayable::GetAnimationInput(&node, i))
            VisitSubtree(*input, visit);
}

bool IsActiveInHierarchy(const Animator& animator)
{
    const GameObject* gameObject = animator.GetGameObjectPtr();
    // An Animator without a game object counts as inactive, and so BuildEvaluation does nothing
    // for it.
    return gameObject && gameObject->IsActive();
}
} // namespace

// Creates the record on first use. Code that must not bring it into being, such as the clean-up
// methods, tests m_Evaluation directly instead of calling this.
AnimatorEvaluationData& Animator::Evaluation()
{
    if (!m_Evaluation)
    {
        void* memory = AllocateMemory(sizeof(AnimatorEvaluationData), alignof(AnimatorEvaluationData), kMemAnimation, 0, kSetupSourceFile, __LINE__);
        // Constructed in place in memory from the memory manager, so DestroyEvaluationData has to
        // run the destructor and free the memory as two separate steps.
        m_Evaluation = new (memory) AnimatorEvaluationData();
    }
    return *m_Evaluation;
}

void Animator::DestroyEvaluationData()
{
    if (!m_Evaluation)
        return;
    // Everything below was allocated from the record's own m_Allocator, so it must all be given
    // back before the destructor takes that allocator away.
    ReleaseAvatarData();
    ReleasePoseOutput();
    AnimatorEvaluationData& data = *m_Evaluation;
    DestroyGenericBindings(data.m_GenericBindings, data.m_Allocator);
    // A borrowed set belongs to the controller and lives in the controller's allocator; destroying
    // it here would break the other Animators that use it.
    if (data.m_MotionSetBindingsOwned)
        DestroyAnimationSetBindings(data.m_MotionSetBindings, data.m_Allocator);
    ReleaseEvalInputBuffers(data.m_Input, data.m_Allocator);
    FreeSavedDefaultValues();
    m_Evaluation->~AnimatorEvaluationData();
    FreeMemory(m_Evaluation, kMemAnimation);
    m_Evaluation = nullptr;
}

// Sets the Animator up anew. With writeDefaultValues the animated properties first go back to
// their defaults and the controller playable is dropped, so its state starts over.
void Animator::RebuildBindings(bool writeDefaultValues)
{
    if (writeDefaultValues)
    {
        // Must come first: it writes through the current bindings, which BuildEvaluation clears,
        // and reads parameter defaults only while the controller playable still exists.
        WriteDefaultValues();
        DestroyControllerPlayable();
    }
    BuildEvaluation();
    SetupVisibilityCulling();
}

// Builds on demand and reports whether evaluation can run. An inactive Animator, or one with
// nothing to bind, returns false and is tried again at the next call.
bool Animator::EnsureBound()
{
    if (!m_BindingsReady)
        BuildEvaluation();
    // Passed on at every call and not just after a build, so a new m_Speed takes effect without
    // binding again.
    if (GetController() && m_ControllerPlayable)
        m_ControllerPlayable->SetSpeedMultiplier(m_Speed);
    return m_BindingsReady;
}

// The steps depend on each other: BindMotions needs the avatar constant and the clips of the
// outputs made by the controller playable, and the playables' buffers are laid out by the bindings
// it produces.
void Animator::BuildEvaluation()
{
    // Tested before clearing, so a call on an inactive Animator leaves whatever it had built
    // untouched.
    if (!IsActiveInHierarchy(*this))
        return;
    ClearEvaluation();
    SetupAvatar();
    // SetupAvatar leaves no constant when there is nothing to animate or when one of its records
    // could not be made. m_BindingsReady then stays false from ClearEvaluation.
    if (!m_Evaluation || !m_Evaluation->m_AvatarConstant)
        return;
    CreateOwnGraph();
    CreateControllerPlayable();
    BindMotions();
    InitializeControllerPlayables();
}

Avatar* Animator::GetAvatar() const
{
    // Looked up by id at each call, so an avatar that is gone, or an id that belongs to another
    // class, gives null and not a stale pointer.
    Object* object = Object::IDToPointer(m_Avatar.m_InstanceID);
    return object && object->Is<Avatar>() ? static_cast<Avatar*>(object) : nullptr;
}

void Animator::SetAvatar(Avatar* avatar)
{
    const int32_t id = avatar ? avatar->GetInstanceID() : 0;
    // Comparing ids makes setting the same avatar free of cost; without this test each such call
    // would throw away all the bindings.
    if (id == m_Avatar.m_InstanceID)
        return;
    m_Avatar.m_InstanceID = id;
    // Built again with the new rig at the next EnsureBound.
    ClearEvaluation();
}

bool Animator::IsHuman() const
{
    const Avatar* avatar = GetAvatar();
    const kinora::AvatarConstant* constant = avatar ? avatar->GetAvatarConstant() : nullptr;
    return constant && constant->m_Human;
}

void Animator::OnAvatarModified()
{
    // The evaluation data may borrow the avatar's constant, so everything built on it is dropped
    // at once. The next EnsureBound builds it again.
    ClearEvaluation();
}

// Finds the transform under which the avatar's skeleton lies and remembers it by instance id. A
// destroyed transform then fails the lookup and the search runs again, where a stored pointer
// would dangle.
Transform* Animator::GetAvatarRoot()
{
    if (Object* cached = Object::IDToPointer(m_AvatarRoot); cached && cached->Is<Transform>())
        return static_cast<Transform*>(cached);
    Transform* root = GetGameObjectPtr() ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
    const Avatar* avatar = GetAvatar();
    const kinora::AvatarConstant* constant = avatar ? avatar->GetAvatarConstant() : nullptr;
    // The skeleton's ids are matched against the hierarchy below the Animator. Without a skeleton
    // or a match, the Animator's own transform serves as the root.
    if (root && constant && constant->m_AvatarSkeleton)
        if (Transform* best = FindBestRoot(*constant->m_AvatarSkeleton, constant->m_AvatarSkeleton->m_ID, *root, true))
            root = best;
    // An id of 0 means nothing is cached. ClearEvaluation sets it too, so a new avatar gets a new
    // search.
    m_AvatarRoot = root ? root->GetInstanceID() : 0;
    return root;
}

kinora::AvatarConstant* Animator::BuildHierarchyAvatarConstant(Avatar* avatar)
{
    Transform* root = GetAvatarRoot();
    GameObject* rootObject = root ? root->GetGameObjectPtr() : nullptr;
    if (!rootObject)
        return nullptr;
    // The avatar may be null, in which case the hierarchy alone describes the skeleton. The result
    // comes from the evaluation allocator, so whoever stores it must mark it as owned.
    return AvatarBuilder::BuildAvatar(avatar ? &avatar->GetData() : nullptr, *rootObject, Evaluation().m_Allocator);
}

void Animator::SetupAvatar()
{
    // The avatar's constant is borrowed. A stream handle on a transform its
    // skeleton lacks needs a skeleton of this hierarchy, built here and
    // owned. Without a constant, an Animator with a transform hierarchy
    // animates it with an empty avatar whose root is the identity, and an
    // optimized one has nothing to animate.
    Avatar* avatar = GetAvatar();
    // The const is cast away only because the same field also holds constants built here. A
    // borrowed one keeps owned at false, which keeps ReleaseAvatarData from destroying it.
    kinora::AvatarConstant* constant = avatar ? const_cast<kinora::AvatarConstant*>(avatar->GetAvatarConstant()) : nullptr;
    // Linked even if the set-up stops early, for example at an avatar without a constant, and kept
    // until ClearEvaluation removes the link.
    if (avatar)
        avatar->GetDependents().AddNode(m_AvatarLink);
    bool owned = false;
    // An optimized Animator animates nothing but its skeleton: an avatar
    // that carries no constant gets one built from the hierarchy too.
    const bool needsHierarchySkeleton = avatar && !constant && !m_HasTransformHierarchy;
    // If the build fails, constant and owned keep their values, so a borrowed constant stays in
    // use and is still not owned.
    if (needsHierarchySkeleton || NeedsBoundPropertiesClip(m_StreamHandles, constant ? constant->m_AvatarSkeleton : nullptr))
        if (kinora::AvatarConstant* built = BuildHierarchyAvatarConstant(avatar))
        {
            constant = built;
            owned = true;
        }
    if (!constant && !m_HasTransformHierarchy)
        return;
    AnimatorEvaluationData& data = Evaluation();
    RuntimeBaseAllocator& allocator = data.m_Allocator;
    if (!constant)
    {
        constant = kinora::NewAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, kinora::xform(), allocator);
        owned = true;
    }
    data.m_AvatarConstant = constant;
    // A failed allocation above leaves the constant null, and null must not be marked as owned.
    data.m_AvatarConstantOwned = owned && constant;
    if (!data.m_AvatarConstant)
        return;
    data.m_AvatarInput = kinora::CreateAvatarInput(allocator);
    data.m_AvatarMemory = kinora::CreateAvatarMemory(allocator);
    data.m_AvatarWorkspace = kinora::CreateAvatarWorkspace(*data.m_AvatarConstant, allocator);
    data.m_AvatarOutput = kinora::CreateAvatarOutput(*data.m_AvatarConstant, m_HasTransformHierarchy, allocator);
    Transform* root = GetGameObjectPtr() ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
    // The skeleton's transforms lie under the avatar's root, which may be
    // below the Animator; an optimized hierarchy exposes them under the Animator.
    Transform* avatarRoot = m_HasTransformHierarchy ? GetAvatarRoot() : root;
    if (root && avatarRoot)
        data.m_AvatarBindings = m_HasTransformHierarchy ? BuildAvatarBindings(*avatarRoot, *data.m_AvatarConstant, allocator)
                                                        : BuildOptimizedAvatarBindings(*root, *data.m_AvatarConstant, allocator);
    // All or nothing: if one record is missing, the rest are released as well, including an owned
    // constant. BuildEvaluation then finds no avatar constant and stops before binding motions.
    if (!data.m_AvatarInput || !data.m_AvatarMemory || !data.m_AvatarWorkspace || !data.m_AvatarOutput || !data.m_AvatarBindings)
    {
        ReleaseAvatarData();
        return;
    }
    data.m_AvatarInitialized = true;
    PublishSkeletonNames(avatar);
    // The root cannot be null at this point, because the avatar bindings just tested are only
    // built when it exists.
    const Vector3f position = root->GetPosition();
    const Quaternionf rotation = root->GetRotation();
    const Vector3f scale = root->GetWorldScaleLossy();
    // The avatar starts from where the Animator's own object stands in the world, even if the
    // skeleton's root lies further down.
    data.m_AvatarMemory->m_AvatarX.t = kinora::float3{position.x, position.y, position.z, 0.0f};
    data.m_AvatarMemory->m_AvatarX.q = kinora::float4{rotation.x, rotation.y, rotation.z, rotation.w};
    data.m_AvatarMemory->m_AvatarX.s = kinora::float3{scale.x, scale.y, scale.z, 1.0f};
}

void Animator::PublishSkeletonNames(const Avatar* avatar)
{
    const kinora::AvatarConstant* constant = m_Evaluation ? m_Evaluation->m_AvatarConstant : nullptr;
    // An empty avatar has no skeleton names, so nothing is published and no event is sent.
    if (!constant || !constant->m_AvatarSkeleton || constant->m_SkeletonNameIDCount == 0 || !constant->m_SkeletonNameIDArray)
        return;
    SetAvatarSkeleton(avatar ? core::string(avatar->GetName()) : core::string(), constant->m_SkeletonNameIDArray, constant->m_SkeletonNameIDCount);
    // Remembered so that ReleaseAvatarData withdraws the names and sends its event once per
    // publication, and not at each clean-up.
    m_SkeletonNamesPublished = true;
    InvokeEvent(kAnimatorEventSkeletonChanged);
}

void Animator::ReleaseAvatarData()
{
    // Comes before the constant is destroyed, since the published name ids are an array inside it.
    // It also comes before the test for evaluation data, so published names are withdrawn in
    // either case.
    if (m_SkeletonNamesPublished)
    {
        m_SkeletonNamesPublished = false;
        ClearAvatarSkeleton();
        InvokeEvent(kAnimatorEventSkeletonChanged);
    }
    if (!m_Evaluation)
        return;
    AnimatorEvaluationData& data = *m_Evaluation;
    RuntimeBaseAllocator& allocator = data.m_Allocator;
    DestroyAvatarBindings(data.m_AvatarBindings, allocator);
    if (data.m_AvatarOutput)
    {
        // The values hang off the output record, so they go while the record can still be reached.
        kinora::DestroyAvatarOutputValues(*data.m_AvatarOutput, allocator);
        kinora::DestroyAvatarOutput(data.m_AvatarOutput, allocator);
    }
    kinora::DestroyAvatarWorkspace(data.m_AvatarWorkspace, allocator);
    kinora::DestroyAvatarMemory(data.m_AvatarMemory, allocator);
    kinora::DestroyAvatarInput(data.m_AvatarInput, allocator);
    if (data.m_AvatarConstantOwned)
        kinora::DestroyAvatarConstant(data.m_AvatarConstant, allocator);
    // Clean-up can run again, as when ClearEvaluation is followed by DestroyEvaluationData. The
    // nulls make the second run find nothing to free.
    data.m_AvatarBindings = nullptr;
    data.m_AvatarOutput = nullptr;
    data.m_AvatarWorkspace = nullptr;
    data.m_AvatarMemory = nullptr;
    data.m_AvatarInput = nullptr;
    data.m_AvatarConstant = nullptr;
    data.m_AvatarConstantOwned = false;
    data.m_AvatarInitialized = false;
}

// Collects the clips of all bound outputs, chooses or builds their set binding, and derives the
// generic bindings and default values from it. Callers run ClearControllerBindings first: the set
// pointer is overwritten here, and an owned set still in it would never be freed.
void Animator::BindMotions()
{
    AnimatorEvaluationData& data = Evaluation();
    // Before the hidden clip is rebuilt: its change must not clear this bind.
    m_MotionLinks.Clear();
    data.m_Motions.clear();
    for (const AnimatorBoundPlayable& bound : m_BoundPlayables)
        if (AnimationPlayable* node = BoundNode(bound))
            node->GatherClips(data.m_Motions);
    // Added last, after the clips of the outputs, so that the properties the stream handles name
    // get bindings too.
    if (AnimationClip* handleClip = GetBoundPropertiesClip(m_StreamHandles))
        data.m_Motions.push_back(handleClip);
    for (AnimationClip* motion : data.m_Motions)
    {
        motion->LinkUser(m_MotionLinks);
        // Only ever turned on here: once one motion has events, the remaining ones cannot switch
        // it off.
        m_HasAnimationEvents = m_HasAnimationEvents || !motion->GetEvents().empty();
    }

    RuntimeAnimatorController* controller = GetController();
    // With one output the controller's ready-made set covers the motions and is shared. With two
    // outputs, or without a controller, a set is built from the gathered list and owned.
    if (controller && m_BoundPlayables.size() == 1)
    {
        data.m_MotionSetBindings = controller->GetAnimationSetBinding();
        data.m_MotionSetBindingsOwned = false;
    }
    else if (!data.m_Motions.empty())
    {
        // Several outputs play motions the controller's binding does not know.
        data.m_MotionSetBindings = CreateAnimationSetBindings(data.m_Motions.data(), uint32_t(data.m_Motions.size()), data.m_Allocator);
        data.m_MotionSetBindingsOwned = data.m_MotionSetBindings != nullptr;
    }
    // Reached when there are no motions, or when the controller has no binding because its
    // constant was refused on awake. The bindings stay not ready.
    if (!data.m_MotionSetBindings)
        return;

    DestroyGenericBindings(data.m_GenericBindings, data.m_Allocator);
    data.m_GenericBindings = nullptr;
    Transform* root = GetGameObjectPtr() ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
    if (root && data.m_AvatarConstant)
    {
        // The optimized variant reads the avatar bindings, so the plain one is used when there are
        // none, whatever the hierarchy.
        data.m_GenericBindings = m_HasTransformHierarchy || !data.m_AvatarBindings
                                     ? BuildGenericBindings(*data.m_MotionSetBindings, *root, *data.m_AvatarConstant,
                                                            m_AllowConstantClipSamplingOptimization, data.m_Allocator)
                                     : BuildOptimizedGenericBindings(*data.m_MotionSetBindings, *root, *data.m_AvatarConstant, *data.m_AvatarBindings,
                                                                     m_AllowConstantClipSamplingOptimization, data.m_Allocator);
    }
    // Lets a rebind keep the defaults it started with. If the first bind gave a property the
    // default 1 and a later bind comes up with 5, the saved 1 is copied over the 5.
    if (data.m_GenericBindings && data.m_GenericBindings->m_DefaultValues && m_KeepAnimatorControllerStateOnDisable && controller &&
        m_ControllerPlayable)
    {
        // The values of the first bind stay the defaults while the state is kept.
        if (data.m_SavedDefaultValues)
            kinora::ValueArrayCopy(*data.m_SavedDefaultValues, *data.m_GenericBindings->m_DefaultValues);
        else
            data.m_SavedDefaultValues = kinora::CloneValueArray(*data.m_GenericBindings->m_DefaultValues, data.m_Allocator);
    }
    // The output's values are laid out by the value constant, which is new with each bind, so the
    // old ones are replaced and then filled with the defaults.
    if (data.m_GenericBindings && data.m_AvatarOutput && data.m_GenericBindings->m_ValueConstant)
    {
        kinora::DestroyAvatarOutputValues(*data.m_AvatarOutput, data.m_Allocator);
        if (kinora::CreateAvatarOutputValues(*data.m_AvatarOutput, *data.m_GenericBindings->m_ValueConstant, data.m_Allocator) &&
            data.m_GenericBindings->m_DefaultValues)
            kinora::ValueArrayCopy(*data.m_GenericBindings->m_DefaultValues, *data.m_AvatarOutput->m_Values);
    }
    // Must precede the refresh, which compares versions. Without a new number it would keep
    // constants that point at the previous bindings.
    AdvanceBindingsVersion();
    RefreshEvaluationConstants();
    m_BindingsReady = data.m_AvatarInitialized && data.m_GenericBindings;
    // ResolveStreamHandles dereferences the evaluation data and the generic bindings without
    // testing them, so it may run only when both are known to exist.
    if (m_BindingsReady)
        ResolveStreamHandles();
}

// Hands the handles the tables of the current bind. What they resolve to are places in these
// tables, so this has to run again after each bind, as BindMotions does.
void Animator::ResolveStreamHandles()
{
    const AnimatorEvaluationData& data = *m_Evaluation;
    const AnimatorGenericBindings& generic = *data.m_GenericBindings;
    AnimationStreamBindingTables tables;
    tables.m_Skeleton = data.m_AvatarConstant->m_AvatarSkeleton;
    tables.m_TransformIndices = generic.m_SkeletonIndices;
    tables.m_TransformIndexCount = generic.m_SkeletonIndexCount;
    if (const AnimationSetBindings* set = data.m_MotionSetBindings)
    {
        tables.m_FloatBindings = set->floatBindings;
        tables.m_FloatBindingCount = set->floatBindingCount;
        tables.m_ObjectBindings = set->pptrBindings;
        tables.m_ObjectBindingCount = set->pptrBindingCount;
        tables.m_IntBindings = set->intBindings;
        tables.m_IntBindingCount = set->intBindingCount;
    }
    ResolveHandles(m_StreamHandles, tables);
}

// Brings the two records that playables read up to the current bindings version. The constant and
// the input buffers carry separate versions, so one can be current while the other still has to be
// made.
void Animator::RefreshEvaluationConstants()
{
    AnimatorEvaluationData& data = Evaluation();
    if (!data.m_GenericBindings)
    {
        data.m_Constant = AnimationEvalConstant();
        // The value a new record starts with, to go with the emptied constant.
        data.m_ConstantVersion = 1;
        return;
    }
    if (data.m_ConstantVersion != m_BindingsVersion)
    {
        AnimationEvalConstant& constant = data.m_Constant;
        // Starts from an empty record so that no pointer of an earlier bind survives in a field
        // that is not set below. The pointers set here are borrowed from the bindings.
        constant = AnimationEvalConstant();
        constant.m_ValueConstant = data.m_GenericBindings->m_ValueConstant;
        constant.m_DefaultValues = data.m_GenericBindings->m_DefaultValues;
        constant.m_ClipTable = data.m_MotionSetBindings ? data.m_MotionSetBindings->animationSet : nullptr;
        constant.m_AvatarConstant = data.m_AvatarConstant;
        constant.m_GravityWeightIndex = constant.m_ClipTable ? constant.m_ClipTable->m_GravityWeightIndex : -1;
        constant.m_IsHuman = data.m_AvatarConstant && data.m_AvatarConstant->m_Human;
        constant.m_Animator = this;
        constant.m_StreamHandles = &m_StreamHandles;
        const AnimatorGenericBindings& generic = *data.m_GenericBindings;
        constant.m_Root = kinora::TransformIndices{generic.m_RootPositionIndex, generic.m_RootRotationIndex, generic.m_RootScaleIndex};
        // One animated component is enough: indices of -1, 4 and -1 for position, rotation and
        // scale make the root animated.
        constant.m_RootAnimated = constant.m_Root.position != -1 || constant.m_Root.rotation != -1 || constant.m_Root.scale != -1;
        if (data.m_MotionSetBindings)
        {
            constant.m_FloatBindings = data.m_MotionSetBindings->floatBindings;
            constant.m_FloatBindingCount = data.m_MotionSetBindings->floatBindingCount;
        }
        data.m_ConstantVersion = m_BindingsVersion;
    }
    if (data.m_InputVersion != m_BindingsVersion && data.m_Constant.m_ValueConstant)
    {
        ReleaseEvalInputBuffers(data.m_Input, data.m_Allocator);
        // A failed creation stores 0, which stands for no buffers. At bindings version 3, for
        // example, 0 differs from 3 and the next refresh tries again, without filling the constant
        // a second time.
        data.m_InputVersion = CreateEvalInputBuffers(data.m_Input, data.m_Constant, data.m_Allocator) ? m_BindingsVersion : 0;
    }
}

// Gives each playable below the bound outputs buffers that fit the current bindings. It refreshes
// the constants itself, because BindMotions can return before doing so.
void Animator::InitializeControllerPlayables()
{
    AnimatorEvaluationData& data = Evaluation();
    RefreshEvaluationConstants();
    const AnimationEvalConstant& constant = data.m_Constant;
    for (const AnimatorBoundPlayable& bound : m_BoundPlayables)
    {
        AnimationPlayable* node = BoundNode(bound);
        // VisitSubtree would not end on a cyclic graph, so such an output is passed over.
        if (!node || (node->GetGraph() && node->GetGraph()->HasCycle()))
            continue;
        VisitSubtree(*node, [&](AnimationPlayable& playable) {
            // Old buffers go first, since their layout may belong to earlier bindings. This also
            // makes a second visit to a shared node harmless.
            playable.UnbindBuffers();
            playable.BindBuffers(constant);
            playable.m_SubtreeNeedsReallocation = 0;
        });
        // Runs after the whole subtree has been visited, so every node below already has its
        // buffers.
        node->SnapshotPass(constant, nullptr);
    }
    // Worked out from nothing each time, so the flag also falls back to false once no controller
    // playable has behaviours.
    m_HasStateMachineBehaviours = false;
    for (const AnimatorControllerPlayable* playable : m_ControllerPlayables)
        m_HasStateMachineBehaviours = m_HasStateMachineBehaviours || playable->HasBehaviours();
}

// Drops what depends on the motions and keeps the avatar data, so clips can be bound again without
// a new skeleton. The saved default values are kept as well; who needs them gone calls
// FreeSavedDefaultValues.
void Animator::ClearControllerBindings()
{
    m_BindingsReady = false;
    m_MotionLinks.Clear();
    if (!m_Evaluation)
        return;
    AnimatorEvaluationData& data = *m_Evaluation;
    data.m_Motions.clear();
    for (const AnimatorBoundPlayable& bound : m_BoundPlayables)
    {
        AnimationPlayable* node = BoundNode(bound);
        if (!node || (node->GetGraph() && node->GetGraph()->HasCycle()))
            continue;
        // Playables let go of their buffers while the bindings that laid them out still exist, so
        // this comes before any of them is destroyed.
        VisitSubtree(*node, [](AnimationPlayable& playable) { playable.UnbindBuffers(); });
    }
    // Laid out by the bindings that go.
    ReleasePoseOutput();
    DestroyGenericBindings(data.m_GenericBindings, data.m_Allocator);
    data.m_GenericBindings = nullptr;
    // Only an owned set is destroyed. For a borrowed one, forgetting the pointer below is all that
    // is needed.
    if (data.m_MotionSetBindingsOwned)
        DestroyAnimationSetBindings(data.m_MotionSetBindings, data.m_Allocator);
    data.m_MotionSetBindings = nullptr;
    data.m_MotionSetBindingsOwned = false;
}

// Returns the Animator to its unbound state but keeps the m_Evaluation record itself, ready for
// the next build; DestroyEvaluationData is what frees it.
void Animator::ClearEvaluation()
{
    // A job still running may be reading these records, so it has to finish before any of them is
    // released.
    SyncFence(m_PendingJobFence);
    m_PendingJobFence = JobFence();
    m_AvatarRoot = 0;
    if (m_Evaluation)
    {
        ReleaseAvatarData();
        ClearControllerBindings();
        // Its pointers led to the avatar and the bindings that were just released, so it is
        // emptied rather than left to be read.
        m_Evaluation->m_Constant = AnimationEvalConstant();
        m_Evaluation->m_ConstantVersion = 1;
    }
    // An Animator still in the manager keeps its graph running. Otherwise the graph stops, and the
    // controller playable survives only if its state is to be kept over deactivation.
    if (PlayableGraph* graph = GetOwnGraph(); graph && !IsAddedToManager())
    {
        graph->Stop();
        if (!m_KeepAnimatorControllerStateOnDisable)
            DestroyControllerPlayable();
    }
    if (m_Evaluation)
    {
        ReleaseEvalInputBuffers(m_Evaluation->m_Input, m_Evaluation->m_Allocator);
        m_Evaluation->m_InputVersion = 0;
    }
    m_AvatarLink.Clear();
    m_BindingsReady = false;
}

// Makes the next bind take its own defaults as the ones to keep. Needed when the clips those
// values came from have changed.
void Animator::FreeSavedDefaultValues()
{
    if (!m_Evaluation || !m_Evaluation->m_SavedDefaultValues)
        return;
    kinora::DestroyValueArray(m_Evaluation->m_SavedDefaultValues, m_Evaluation->m_Allocator);
    m_Evaluation->m_SavedDefaultValues = nullptr;
}

// Puts the animated properties back to their default values through the current bindings. It does
// nothing before a bind or after a clear, when there are no bindings to write through.
void Animator::WriteDefaultValues()
{
    if (!m_Evaluation || !m_Evaluation->m_GenericBindings || !m_Evaluation->m_AvatarBindings)
        return;
    AnimatorEvaluationData& data = *m_Evaluation;
    const AnimatorGenericBindings& bindings = *data.m_GenericBindings;
    if (!bindings.m_DefaultValues)
        return;
    kinora::ValueArray& defaults = *bindings.m_DefaultValues;
    // Done before the writes below because it changes the defaults array in place, and those
    // writes then carry the parameter values along.
    if (GetController() && m_ControllerPlayable)
        WriteControllerParameterDefaults(defaults);
    WriteFloatBindings(bindings, defaults);
    WriteObjectReferenceBindings(bindings, defaults);
    WriteIntegerBindings(bindings, defaults);
    // Physics-driven moves also reach the systems that follow animation changes.
    const TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    const uint64_t extraSystems =
        m_UpdateMode == kAnimatorAnimatePhysics && dispatch ? dispatch->GetSystemsForChangeKinds(1u << kTransformChangeAnimation) : 0;
    const Transform* root = m_ApplyRootMotion && GetGameObjectPtr() ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
    WriteTransformBindings(bindings, defaults, root, extraSystems);
}

void Animator::WriteControllerParameterDefaults(kinora::ValueArray& defaults) const
{
    // A parameter a curve drives has the float binding of the Animator's class
    // with its id; that binding's index is its slot among the floats.
    const kinora::ControllerConstant* controller = GetController()->GetControllerConstant(true);
    const kinora::ValueArrayConstant* parameters = controller ? controller->m_Values.Get() : nullptr;
    const kinora::ValueArray* parameterDefaults = controller ? controller->m_DefaultValues.Get() : nullptr;
    if (!parameters || !parameterDefaults)
        return;
    const AnimationEvalConstant& constant = m_Evaluation->m_Constant;
    // k indexes the float bindings and the default floats alike, so it is held below both counts.
    for (uint32_t k = 0; k < constant.m_FloatBindingCount && k < defaults.m_FloatCount; ++k)
    {
        const GenericBinding& binding = constant.m_FloatBindings[k];
        // Path 0 is the Animator's own object; a float on a child or on another class cannot be a
        // controller parameter, even if its attribute id matches.
        if (binding.path != 0 || binding.typeID != Animator::GetClassType()->GetPersistentTypeID())
            continue;
        const int32_t parameter = kinora::FindValueIndex(parameters, binding.attribute);
        if (parameter < 0)
            continue;
        const kinora::ValueConstant& value = parameters->m_ValueArray[parameter];
        // m_Index counts within the values of the parameter's own type, so it fits the float array
        // only for float parameters. If binding 2 names a float parameter with m_Index 1, default
        // float 2 receives parameter default 1.
        if (value.m_Type == kAnimatorParameterFloat && value.m_Index < parameterDefaults->m_FloatCount)
            defaults.m_FloatValues[k] = parameterDefaults->m_FloatValues[value.m_Index];
    }
}

// Rebinds after an override clip has changed, leaving the avatar data as it is. The playables
// refresh first, because BindMotions gathers its clips from them.
void Animator::OnOverrideClipModified()
{
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        playable->RefreshClips();
    // Saved values came from the previous clips; if they stayed, BindMotions would copy them over
    // the defaults of the new ones.
    FreeSavedDefaultValues();
    ClearControllerBindings();
    BindMotions();
    InitializeControllerPlayables();
}
