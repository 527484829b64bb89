#pragma once
// The engine's singleton managers. Global managers live for the whole run and
// come from "globalgamemanagers"; level managers belong to the loaded scene.
#include "Runtime/BaseClasses/Object.h"

class GameManager : public Object
{
public:
    GameManager(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    ~GameManager() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Leaves every slot of the manager table that holds this manager.
    void CleanupBeforeDelete() override;
};

class GlobalGameManager : public GameManager
{
public:
    GlobalGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    ~GlobalGameManager() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    // The class name.
    const char* GetName() const override;
};

class LevelGameManager : public GameManager
{
public:
    LevelGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    ~LevelGameManager() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    const char* GetName() const override;
};
