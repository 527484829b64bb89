// Without the VR integration classes every load answers false and every
// notification is dropped, on each call anew.
#include <gtest/gtest.h>
#include "Platform/Absent/VRIntegrations.h"
#include "PlatformDependent/iPhonePlayer/VRPluginGlue.h"

namespace
{
TEST(VRPluginGlue, WithoutTheIntegrationsLoadsFailAndNotificationsDoNothing)
{
    int table[4] = {1, 2, 3, 4};
    for (int call = 0; call < 2; ++call)
    {
        EXPECT_FALSE(LoadCardboardPlugin(table, "gvr"));
        EXPECT_FALSE(LoadVuforiaPlugin(table, "VuforiaWrapper"));
        EXPECT_FALSE(LoadPluginClassByName(kCardboardIntegrationClassName));
        EXPECT_FALSE(LoadPluginClassByName(kVuforiaIntegrationClassName));
        EXPECT_FALSE(LoadPluginClassByName(nullptr));
        NotifyCardboardVREnabled(true);
        SetCardboardTransitionView(false);
    }
    EXPECT_EQ(table[0], 1) << "the table is passed through untouched";
    EXPECT_EQ(FindVRIntegrationClass(kCardboardIntegrationClassName), nullptr);
}
} // namespace
