/*
 * Starts the application and holds its process-wide state. Delegate classes register themselves by
 * name in a linked list; Run finds one, creates the delegate and hands the application to the
 * configured run function, or to a headless run when there is none. Configure has to be called
 * before Run to have an effect on it. The shared application exists only while Run is going on.
 */
#include "Platform/Shell/ShellApplication.h"
#include <cstdio>
#include <cstring>
#include "Platform/Shell/Headless/HeadlessRun.h"

namespace
{
ShellDelegateClass* gDelegateClasses = nullptr;
ShellApplication* gShared = nullptr;
// The delegate lives for the process, as the platform's does; a later run
// (tests) replaces it.
ShellApplicationDelegate* gDelegate = nullptr;
ShellRunConfiguration gConfiguration;
int gIgnoringInteractionEvents = 0;
bool gIdleTimerDisabled = false;
} // namespace

// Puts the entry at the head of the list, so of two classes with one name the later is found. The
// name is kept as a pointer and must outlive the entry.
ShellDelegateClass::ShellDelegateClass(const char* name, ShellDelegateFactory factory)
    : m_Name(name), m_Factory(factory), m_Next(gDelegateClasses)
{
    gDelegateClasses = this;
}

ShellDelegateFactory ShellDelegateClass::Find(const char* name)
{
    for (const ShellDelegateClass* entry = gDelegateClasses; entry && name; entry = entry->m_Next)
    {
        if (std::strcmp(entry->m_Name, name) == 0)
            return entry->m_Factory;
    }
    return nullptr;
}

void ShellApplication::Configure(const ShellRunConfiguration& configuration)
{
    gConfiguration = configuration;
}

ShellApplication* ShellApplication::Shared()
{
    return gShared;
}

void ShellApplication::BeginIgnoringInteractionEvents()
{
    ++gIgnoringInteractionEvents;
}

void ShellApplication::EndIgnoringInteractionEvents()
{
    // Begins nest: after two begins, one end still leaves events ignored. An end without a begin
    // does not take the count below 0.
    if (gIgnoringInteractionEvents > 0)
        --gIgnoringInteractionEvents;
}

bool ShellApplication::IsIgnoringInteractionEvents()
{
    return gIgnoringInteractionEvents > 0;
}

void ShellApplication::SetIdleTimerDisabled(bool disabled)
{
    gIdleTimerDisabled = disabled;
}

bool ShellApplication::IsIdleTimerDisabled()
{
    return gIdleTimerDisabled;
}

bool ShellApplication::EndRunAfterFrame()
{
    if (!gShared)
        return false;
    ShellHeadlessRun::EndAfterFrame();
    return true;
}

int ShellApplication::Run(int, char**, const char*, const char* delegateClassName)
{
    const ShellDelegateFactory factory = ShellDelegateClass::Find(delegateClassName);
    // The old delegate goes before the factory runs, so the two do not exist at once.
    delete gDelegate;
    gDelegate = factory ? factory() : nullptr;
    ShellApplicationDelegate* delegate = gDelegate;
    if (!delegate)
    {
        std::fprintf(stderr, "ShellApplication: no application delegate class named '%s'\n", delegateClassName ? delegateClassName : "");
        return 1;
    }
    ShellApplication application(delegate);
    gShared = &application;
    if (gConfiguration.run)
    {
        gConfiguration.run(application, gConfiguration);
    }
    else
    {
        ShellHeadlessRun run(application, gConfiguration);
        run.Run();
    }
    // The application is a local of this function, so the shared pointer must not outlast it.
    gShared = nullptr;
    return 0;
}
