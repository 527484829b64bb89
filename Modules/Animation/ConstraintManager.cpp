/*
 * Evaluates transform constraints in dependency order each frame. The player-loop callback reaches
 * the single manager through gConstraintManager; Update gathers the registered constraints, ranks
 * them and walks the groups of equal rank. A group is copied into job records, evaluated by a job,
 * waited for and written into the transform hierarchies before the next group is copied, so later
 * groups read transforms that have already moved. Gathering goes through the shared gGatherTarget,
 * which is set just for the length of a pass.
 */
#include "Modules/Animation/ConstraintManager.h"
#include <algorithm>
#include <cmath>
#include <new>
#include "Modules/Animation/ConstraintJob.h"
#include "Modules/Animation/ConstraintSetup.h"
#include "Modules/Animation/Constraints.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Containers/hash_set.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformMath.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/ConstraintManager";
const char kUpdateSystem[] = "PreLateUpdate/ConstraintManagerUpdate";

ConstraintManager* gConstraintManager = nullptr;
// The list a running gather appends to (main thread only).
dynamic_array<Constraint*>* gGatherTarget = nullptr;

using ConstraintSet = core::hash_set<Constraint*>;

void UpdateConstraints()
{
    if (gConstraintManager)
        gConstraintManager->Update();
}

void InsertEvaluated(GameObject& gameObject, ConstraintSet& set)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (component.Is<Behaviour>() && IsEvaluatedConstraint(static_cast<Behaviour&>(component)))
            set.insert(static_cast<Constraint*>(&component));
    }
}

void CollectConstraintsInSubtree(GameObject& gameObject, ConstraintSet& set)
{
    if (gameObject.IsActive())
        InsertEvaluated(gameObject, set);
    Transform* transform = gameObject.GetTransformPtr();
    if (!transform)
        return;
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        if (GameObject* child = transform->GetChild(i)->GetGameObjectPtr())
            CollectConstraintsInSubtree(*child, set);
    }
}

// Starts with the object itself and climbs to the root, because moving an ancestor also moves the
// object in world space.
void CollectConstraintsOnAncestors(GameObject& gameObject, ConstraintSet& set)
{
    for (GameObject* walk = &gameObject; walk;)
    {
        InsertEvaluated(*walk, set);
        Transform* transform = walk->GetTransformPtr();
        Transform* parent = transform ? transform->GetParent() : nullptr;
        walk = parent ? parent->GetGameObjectPtr() : nullptr;
    }
}

// The transitive closure of the constraints on the sources and their
// ancestors; a constraint is followed only when first inserted, so cycles end.
void CollectDependencies(const Constraint& constraint, ConstraintSet& set)
{
    for (const ConstraintSource& source : constraint.GetSources())
    {
        Transform* transform = source.sourceTransform;
        GameObject* gameObject = transform ? transform->GetGameObjectPtr() : nullptr;
        if (!gameObject)
            continue;
        // A set of its own for this source lets set.insert tell which constraints are new to the
        // closure. A source on or under the starting constraint's object brings that constraint
        // into its own closure.
        ConstraintSet found(kMemTempAlloc);
        CollectConstraintsOnAncestors(*gameObject, found);
        for (Constraint* dependency : found)
        {
            if (set.insert(dependency).second)
                CollectDependencies(*dependency, set);
        }
    }
}

bool Differs(float a, float b)
{
    // True when either side is NaN, since NaN is unequal even to itself; +0 and -0 count as equal.
    return !(a == b);
}

// Stores the job's channels (or the current values) into the constrained
// transform and marks and queues what changed.
void WriteBack(const ConstraintJobData& record, const ConstraintResult& result, int32_t written)
{
    TransformHierarchy& block = *record.m_Constrained.hierarchy;
    const int32_t k = int32_t(record.m_Constrained.index);
    TransformTRS& local = block.localTransforms[k];
    const Vector3f position = (written & kConstraintWrotePosition) ? result.position : local.t;
    // Normalized even when the job wrote no rotation, so a stored quaternion that is not of unit
    // length can count as changed.
    const Quaternionf rotation = NormalizeSafe((written & kConstraintWroteRotation) ? result.rotation : local.q);
    const Vector3f scale = (written & kConstraintWroteScale) ? result.scale : local.s;

    const bool positionChanged = Differs(position.x, local.t.x) || Differs(position.y, local.t.y) || Differs(position.z, local.t.z);
    const bool rotationChanged = Differs(rotation.x, local.q.x) || Differs(rotation.y, local.q.y) || Differs(rotation.z, local.q.z) ||
                                 Differs(rotation.w, local.q.w);
    const bool scaleChanged = Differs(scale.x, local.s.x) || Differs(scale.y, local.s.y) || Differs(scale.z, local.s.z);
    local.t = position;
    local.q = rotation;
    local.s = scale;
    if (!positionChanged && !rotationChanged && !scaleChanged)
        return;
    if (scaleChanged)
        UpdateScaleKind(block, k);

    uint64_t bits = 0;
    bits |= positionChanged ? block.translationSystems : 0;
    bits |= rotationChanged ? block.rotationSystems : 0;
    bits |= scaleChanged ? block.scaleSystems : 0;
    // Descendants get more than the node, because a parent's rotation or scale also shifts their
    // world positions. A rotation-only change gives the node rotationSystems and its descendants
    // rotationSystems plus translationSystems; a scale change gives descendants all three.
    uint64_t descendants = bits;
    descendants |= (rotationChanged || scaleChanged) ? block.translationSystems : 0;
    descendants |= scaleChanged ? block.rotationSystems : 0;
    MarkSubtree(block, k, bits | block.selfChangeSystems, descendants);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        dispatch->QueueHierarchy(block);
}
} // namespace

// The enabled state is not tested here; when gathering, registration covers it. A constraint
// without sources does not take part, so its transform is left alone.
bool IsEvaluatedConstraint(const Behaviour& behaviour)
{
    if (!behaviour.Is<Constraint>())
        return false;
    const Constraint& constraint = static_cast<const Constraint&>(behaviour);
    return constraint.IsConstraintActive() && !constraint.GetSources().empty();
}

void Constraint::AppendToGather()
{
    if (gGatherTarget && IsEvaluatedConstraint(*this))
        gGatherTarget->push_back(this);
}

ConstraintManager::ConstraintManager()
{
    RegisterPlayerLoopSystem(kUpdateSystem, &UpdateConstraints);
}

ConstraintManager::~ConstraintManager()
{
    RegisterPlayerLoopSystem(kUpdateSystem, nullptr);
}

void ConstraintManager::GatherConstraints(dynamic_array<Constraint*>& out)
{
    // Saving the previous target lets a gather started inside another one hand the outer list back
    // when it ends.
    dynamic_array<Constraint*>* const saved = gGatherTarget;
    gGatherTarget = &out;
    // Only constraints register here, so the pass may call a Constraint member.
    RunPass(static_cast<BehaviourCall>(&Constraint::AppendToGather));
    gGatherTarget = saved;
}

// A rank is the place among the constraints of one object, plus the number of constraints below
// that object, plus the saved ranks of the constraints that depend on it. Example: A on X has
// source Y, Y carries B, and X and Y are not nested. Both start at 1, B gains A's 1 and reaches 2,
// so B runs first.
void ConstraintManager::ComputeEvaluationOrder(EvaluationOrder& order)
{
    order.constraints.clear();
    order.groupStarts.clear();
    dynamic_array<Constraint*> gathered(kMemTempAlloc);
    GatherConstraints(gathered);
    const uint64_t count = gathered.size();
    if (count == 0)
        return;

    struct Entry
    {
        int32_t rank;
        Constraint* constraint;
    };
    dynamic_array<Entry> entries(kMemTempAlloc);
    entries.reserve(count);
    for (Constraint* constraint : gathered)
        entries.push_back(Entry{0, constraint});

    // Of several constraints on one game object, the last gathered ranks 1,
    // the one before 2, and so on.
    core::hash_map<GameObject*, int32_t> perObject(kMemTempAlloc);
    perObject.reserve_buckets(uint32_t(count));
    // Counting from the back lets the first gathered constraint of an object run first: three on
    // one object get 3, 2, 1. They fall into different groups, and the last gathered writes last.
    for (uint64_t i = count; i-- > 0;)
    {
        int32_t* counter = perObject.find_or_insert(entries[i].constraint->GetGameObjectPtr());
        entries[i].rank = counter ? ++*counter : 1;
    }

    // Above the constraints on active descendants.
    dynamic_array<int32_t> saved(kMemTempAlloc);
    saved.resize_uninitialized(count);
    for (uint64_t i = 0; i < count; ++i)
    {
        GameObject* own = entries[i].constraint->GetGameObjectPtr();
        ConstraintSet subtree(kMemTempAlloc);
        subtree.reserve_buckets(uint32_t(count));
        if (own)
            CollectConstraintsInSubtree(*own, subtree);
        // Constraints sharing an object gain the same amount here and keep their distance. One
        // constraint above a child that carries two (ranks 2 and 1) gets 1 + 2 = 3.
        for (Constraint* other : subtree)
            entries[i].rank += other->GetGameObjectPtr() != own ? 1 : 0;
        // The dependency step adds these frozen ranks, because entries[i].rank grows during that
        // loop and would make the result depend on the gathering order.
        saved[i] = entries[i].rank;
    }

    // Above every constraint that reads what it moves.
    for (uint64_t i = 0; i < count; ++i)
    {
        ConstraintSet dependencies(kMemTempAlloc);
        CollectDependencies(*entries[i].constraint, dependencies);
        for (Constraint* dependency : dependencies)
        {
            for (Entry& entry : entries)
            {
                if (entry.constraint == dependency)
                {
                    // The closure is transitive, so a dependency receives all that its dependent
                    // receives plus the dependent's saved rank, which is at least 1. Without
                    // cycles it therefore ends strictly higher.
                    entry.rank += saved[i];
                    break;
                }
            }
        }
    }

    // Sorted, equal ranks are adjacent: each group is one run.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.rank > b.rank; });
    order.constraints.reserve(count);
    for (uint64_t i = 0; i < count; ++i)
    {
        // std::sort does not keep the order of equals, so the order inside a group is unspecified.
        // Ranks 3, 2, 2, 1 give groupStarts 0, 1, 3.
        if (i == 0 || entries[i].rank != entries[i - 1].rank)
            order.groupStarts.push_back(i);
        order.constraints.push_back(entries[i].constraint);
    }
}

void ConstraintManager::Update()
{
    EvaluationOrder order;
    ComputeEvaluationOrder(order);
    for (uint64_t group = 0; group < order.groupStarts.size(); ++group)
    {
        ConstraintJobBatch batch;
        const uint64_t begin = order.groupStarts[group];
        const uint64_t end = order.GroupEnd(group);
        batch.records.reserve(end - begin);
        for (uint64_t i = begin; i < end; ++i)
        {
            ConstraintJobData record;
            // WriteBack dereferences the hierarchy without a test, so a record with no constrained
            // transform has to be dropped here.
            if (SetupConstraint(*order.constraints[i], record) && record.m_Constrained.hierarchy)
                batch.records.push_back(std::move(record));
        }
        const uint64_t recordCount = batch.records.size();
        batch.results.resize_filled(recordCount, ConstraintResult());
        batch.writtenChannels.resize_filled(recordCount, 0);
        if (recordCount == 0)
            continue;
        const int blocks = SplitIntoBlockRangesForWorkers(batch.ranges, recordCount, 1);
        JobFence fence{};
        ScheduleJobForEach(fence, &ConstraintEvaluationJob, &batch, uint32_t(blocks), nullptr, kJobScheduleReleaseNow);
        ++m_ScheduledGroups;
        // The batch lives on this stack frame, so the job must finish before the iteration ends.
        // The wait also makes the results ready to write back.
        SyncFence(fence);
        for (uint64_t i = 0; i < recordCount; ++i)
            WriteBack(batch.records[i], batch.results[i], batch.writtenChannels[i]);
    }
}

void CreateConstraintManager()
{
    if (gConstraintManager)
        return;
    void* memory = AllocateMemory(sizeof(ConstraintManager), 16, kMemAnimation, 0, kSourceFile, __LINE__);
    if (!memory)
        return;
    // Built in place in labelled memory, which is why destruction calls the destructor and
    // FreeMemory instead of delete.
    gConstraintManager = new (memory) ConstraintManager();
}

void DestroyConstraintManager()
{
    if (!gConstraintManager)
        return;
    gConstraintManager->~ConstraintManager();
    FreeMemory(gConstraintManager, kMemAnimation);
    gConstraintManager = nullptr;
}

ConstraintManager* GetConstraintManager()
{
    return gConstraintManager;
}
