/*
 * Copies a clip record, checking the clip id at copy time, so a destroyed clip leaves its weight
 * with id 0.
 */
#include "Modules/Animation/kinora/AnimationClipEventInfo.h"
#include "Runtime/BaseClasses/Object.h"

void CopyAnimatorClipInfo(const AnimatorClipInfo& source, AnimatorClipInfo& destination)
{
    destination.m_Weight = source.m_Weight;
    destination.m_ClipInstanceID = FindLiveObjectByInstanceID(source.m_ClipInstanceID) ? source.m_ClipInstanceID : 0;
}
