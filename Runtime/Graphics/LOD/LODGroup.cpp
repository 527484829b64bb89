/*
 * Connects a serialized LOD group to the LOD group manager. The loaded LODs are copied into a
 * description with resolved renderer pointers, the description is registered, and each listed
 * renderer is pointed back at it. A non-zero recordIndex in the description means registered, and
 * adding and removing both test it, so repeated calls do nothing. Changes to the LODs reach the
 * manager only by removing the group and adding it again.
 */
#include "Runtime/Graphics/LOD/LODGroup.h"
#include <algorithm>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gLODGroupType;
}

template <class TransferFunction>
void LODGroupLOD::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
    transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
    transfer.Transfer(renderers, "renderers");
}

LODGroup::LODGroup(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

QUARN_IMPLEMENT_CLASS(LODGroup, Behaviour, 205)

void LODGroup::AwakeFromLoad(int32_t mode)
{
    // A group read again while live takes its new LODs to the manager.
    if (IsAddedToManager())
        RemoveFromManager();
    Behaviour::AwakeFromLoad(mode);
    // The index test leaves alone a group that is already registered by this point.
    if (IsAddedToManager() && m_Description.recordIndex == 0)
        AddToManager();
}

void LODGroup::CleanupBeforeDelete()
{
    RemoveFromManager();
    Behaviour::CleanupBeforeDelete();
}

void LODGroup::SetLODs(const dynamic_array<LODGroupLOD>& lods)
{
    // Remembered before removal, which resets the index. A group that was not registered only
    // stores the new LODs.
    const bool live = m_Description.recordIndex != 0;
    if (live)
        RemoveFromManager();
    m_LODs = lods;
    if (live)
        AddToManager();
}

void LODGroup::AddToManager()
{
    if (m_Description.recordIndex != 0)
        return;
    LODGroupDescription& group = m_Description;
    group.instanceID = GetInstanceID();
    group.transform = GetGameObjectPtr() ? GetGameObject().GetTransformPtr() : nullptr;
    group.localReferencePoint = m_LocalReferencePoint;
    group.size = m_Size;
    group.fadeMode = m_FadeMode;
    group.animateCrossFading = m_AnimateCrossFading;
    group.lastLODIsBillboard = m_LastLODIsBillboard;
    group.lodCount = int32_t(std::min<size_t>(m_LODs.size(), kMaximumLODLevels));
    group.recordMoved = &LODGroup::OnRecordMoved;
    // Visits every level, not just those in use, so that lists left from a longer set of LODs are
    // emptied too.
    for (int32_t i = 0; i < kMaximumLODLevels; ++i)
    {
        LODGroupLevel& level = group.lods[i];
        level.renderers.clear();
        if (i >= group.lodCount)
            continue;
        const LODGroupLOD& lod = m_LODs[size_t(i)];
        level.screenRelativeHeight = lod.screenRelativeHeight;
        level.fadeTransitionWidth = lod.fadeTransitionWidth;
        for (const PPtr<Renderer>& reference : lod.renderers)
        {
            // References that resolve to nothing are skipped. A renderer in two LODs of this group
            // is kept in both, since its group pointer is set only after all the lists are built.
            Renderer* renderer = reference.Resolve();
            // A renderer belongs to one group: another group's keeps it.
            if (renderer && (!renderer->GetLODGroup() || renderer->GetLODGroup() == &group))
                level.renderers.push_back(renderer);
        }
    }
    // Registration precedes telling the renderers, because their scene nodes carry the record
    // index.
    GetLODGroupManager().AddLODGroup(group);
    TellRenderers(group, &group);
}

void LODGroup::RemoveFromManager()
{
    if (m_Description.recordIndex == 0)
        return;
    // The manager may already be gone, in which case the renderers must still be detached below.
    if (LODGroupManager* manager = GetLODGroupManagerPtr())
        manager->RemoveLODGroup(m_Description);
    m_Description.recordIndex = 0;
    // Has to run before the lists are cleared, as it walks them to find the renderers.
    TellRenderers(m_Description, nullptr);
    for (LODGroupLevel& level : m_Description.lods)
        level.renderers.clear();
}

void LODGroup::TellRenderers(const LODGroupDescription& listed, LODGroupDescription* group)
{
    // The downcast holds because AddToManager fills these lists from Renderer references.
    for (int32_t i = 0; i < listed.lodCount; ++i)
        for (BaseRenderer* renderer : listed.lods[i].renderers)
            static_cast<Renderer*>(renderer)->SetLODGroup(group);
}

void LODGroup::OnRecordMoved(LODGroupDescription& group)
{
    // The renderers' scene nodes carry the record index: write them again.
    TellRenderers(group, &group);
}

template <class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_FadeMode, "m_FadeMode");
    transfer.Transfer(m_AnimateCrossFading, "m_AnimateCrossFading");
    transfer.Transfer(m_LastLODIsBillboard, "m_LastLODIsBillboard");
    transfer.Align();
    transfer.Transfer(m_LODs, "m_LODs");
}

IMPLEMENT_OBJECT_TRANSFER(LODGroup)
