/*
 * Swaps the control factory's static creation hook for a recorder and puts the saved hook back at
 * teardown, so that one test's recording does not reach the next. Tests that want the log call
 * RecordCreations before they build anything; the others build through the hook already in place.
 * The helpers then parent a built root under a canvas and find its children by name.
 */
#pragma once
// The default controls as the factory builds them, with a creation hook that
// logs each creation ("NAME: Type,Type") before the default hook makes it.
#include <string>
#include "managed/ui/controls/DefaultControls.h"
#include "managed/ui/controls/Dropdown.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "tests/managed/ui/controls/ControlTestSupport.h"

namespace UITests
{
struct RecordingControlFactory : KavexObject
{
    QuarnEngine::GameObject* CreateGameObject(KavexString* name, QuarnEngine::UI::ComponentTypeArray* components);
};

class DefaultControlsTest : public ControlTest
{
protected:
    void TearDown() override
    {
        // Without RecordCreations m_Default is still null, and writing it back would wipe the
        // factory's hook.
        if (m_Recorder)
            KavexGCWriteBarrier(&QuarnEngine::UI::DefaultControlFactory::s_Factory, m_Default);
        ControlTest::TearDown();
    }
    void RecordCreations()
    {
        // Runs before the hook is saved, so m_Default holds what static initialisation leaves in
        // s_Factory.
        QuarnEngine::UI::DefaultControlFactory::StaticConstructor();
        m_Default = QuarnEngine::UI::DefaultControlFactory::s_Factory;
        m_Recorder = static_cast<RecordingControlFactory*>(KavexObjectNew(gKavexClassSlot<RecordingControlFactory>));
        KavexGCHandleNew(m_Recorder, false);
        KavexGCWriteBarrier(&QuarnEngine::UI::DefaultControlFactory::s_Factory,
                            reinterpret_cast<QuarnEngine::UI::IControlObjectFactory*>(m_Recorder));
    }
    // The built root, placed on the test canvas.
    static ::GameObject& Placed(QuarnEngine::GameObject* root, QuarnEngine::Canvas* canvas)
    {
        QuarnEngine::UI::DefaultControlFactory::SetParentAndAlign(root, QuarnEngine::UI::GameObjectOfComponent(canvas));
        return *static_cast<::GameObject*>(Scripting::GetCachedPtrFromScriptingWrapper(root));
    }
    // Looks at direct children only and returns the first match in sibling order, or null.
    static ::GameObject* Child(::GameObject& parent, const char* name)
    {
        ::Transform& transform = *parent.GetTransformPtr();
        for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
            if (std::string(transform.GetChild(i)->GetGameObject().GetName()) == name)
                return &transform.GetChild(i)->GetGameObject();
        return nullptr;
    }

    QuarnEngine::UI::IControlObjectFactory* m_Default = nullptr;
    RecordingControlFactory* m_Recorder = nullptr;
};
} // namespace UITests
