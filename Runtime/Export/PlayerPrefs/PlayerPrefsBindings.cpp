#include "Runtime/Export/PlayerPrefs/PlayerPrefsBindings.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

bool PlayerPrefsBindings::TrySetInt(ScriptingStringPtr key, int32_t value)
{
    ManagedStringArgument keyText(key);
    return PlayerPrefs::SetInt(keyText.ToCoreString(), value);
}

bool PlayerPrefsBindings::TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    ManagedStringArgument keyText(key);
    ManagedStringArgument valueText(value);
    return PlayerPrefs::SetString(keyText.ToCoreString(), valueText.ToCoreString());
}

int32_t PlayerPrefsBindings::GetInt(ScriptingStringPtr key, int32_t defaultValue)
{
    ManagedStringArgument keyText(key);
    return PlayerPrefs::GetInt(keyText.ToCoreString(), defaultValue);
}

ScriptingStringPtr PlayerPrefsBindings::GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    ManagedStringArgument keyText(key);
    ManagedStringArgument defaultText(defaultValue);
    const core::string value = PlayerPrefs::GetString(keyText.ToCoreString(), defaultText.ToCoreString());
    return Scripting::NewStringWithLength(value.c_str(), value.size());
}

bool PlayerPrefsBindings::HasKey(ScriptingStringPtr key)
{
    ManagedStringArgument keyText(key);
    return PlayerPrefs::HasKey(keyText.ToCoreString());
}

void PlayerPrefsBindings::Save()
{
    PlayerPrefsSync();
}
