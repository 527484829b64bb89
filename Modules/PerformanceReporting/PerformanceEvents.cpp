/*
 * Turns the start-up timeline and one scene load's times into named JSON fields. Both Serialize
 * overrides let the base event write its members first and then add their own. The start-up event
 * leaves out points whose time is 0, while the scene load event writes its fields whatever their
 * values are.
 */
#include "Modules/PerformanceReporting/PerformanceEvents.h"

namespace QuarnEngine
{
namespace Analytics
{
namespace
{
// Leaving the key out keeps a point that was not reached apart from a real time: with splashBegin
// at 0 the output has no "splash_begin" at all.
void WriteIfReached(JSONWrite& writer, uint64_t value, const char* name)
{
    if (value != 0)
        writer.TransferUInt64(value, name);
}
} // namespace

void StartupTimeEvent::Serialize(JSONWrite& writer)
{
    BaseAnalyticsEvent::Serialize(writer);
    WriteIfReached(writer, m_Timeline.gfxBeforeInit, "gfx_before_init");
    WriteIfReached(writer, m_Timeline.gfxInitialized, "gfx_initialized");
    WriteIfReached(writer, m_Timeline.gfxDone, "gfx_done");
    WriteIfReached(writer, m_Timeline.assembliesDone, "assemblies_done");
    WriteIfReached(writer, m_Timeline.domainDone, "domain_done");
    WriteIfReached(writer, m_Timeline.firstScene, "first_scene");
    WriteIfReached(writer, m_Timeline.sceneInit, "scene_init");
    WriteIfReached(writer, m_Timeline.sceneDone, "scene_done");
    WriteIfReached(writer, m_Timeline.splashBegin, "splash_begin");
    WriteIfReached(writer, m_Timeline.splashFadingOut, "splash_fading_out");
    WriteIfReached(writer, m_Timeline.splashDone, "splash_done");
}

void SceneLoadTimeEvent::Serialize(JSONWrite& writer)
{
    BaseAnalyticsEvent::Serialize(writer);
    writer.TransferString(sceneName, "scene_name");
    writer.TransferInt32(sceneIndex, "scene_index");
    writer.TransferUInt64(backgroundTime, "background_time");
    writer.TransferUInt64(integrateTime, "integrate_time");
    writer.TransferUInt64(timeSlicedIntegrateTime, "ts_integrate_time");
    writer.TransferUInt64(totalTime, "total_time");
}
} // namespace Analytics
} // namespace QuarnEngine
