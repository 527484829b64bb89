#pragma once
// The native side of a script's culling group: the record its managed object
// holds in m_NativePtr. Culling itself is not in this build.
#include <cstdint>

struct CullingGroup
{
    int32_t boundingSphereCount = 0;
};

CullingGroup* CreateCullingGroup();
void DestroyCullingGroup(CullingGroup* group);
// How many culling groups are alive (tests).
int32_t GetLiveCullingGroupCount();
