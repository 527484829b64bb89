#include "Runtime/Input/InputManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gInputManagerType;
}

InputManager::InputManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

InputManager::~InputManager() = default;

const Type* InputManager::GetClassType()
{
    return &gInputManagerType;
}

const Type* InputManager::GetType() const
{
    return &gInputManagerType;
}

void InputManager::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gInputManagerType, GlobalGameManager::GetClassType(), "InputManager", "",
                                                     kPersistentTypeID, sizeof(InputManager), false, true);
    desc.init.factory = &ProduceObjectOfClass<InputManager>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void InputManager::RequestQuit(int32_t exitCode)
{
    m_ShouldQuit = true;
    m_ShouldStop = true;
    m_ExitCode = exitCode;
}

void InputManager::ClearQuitRequest()
{
    m_ShouldQuit = false;
    m_ShouldStop = false;
    m_ExitCode = 0;
}

template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
}

IMPLEMENT_OBJECT_TRANSFER(InputManager)

InputManager* GetInputManagerPtr()
{
    Object* manager = GetManagerPtrFromIndex(kManagerInputManager);
    return manager && manager->Is<InputManager>() ? static_cast<InputManager*>(manager) : nullptr;
}
