/*
 * Gathers the default values that the app's settings panes declare and registers them with the
 * player preferences. The walk starts at the Root pane and goes depth first into each child pane
 * it names, reading text through a callback, so the walker itself knows nothing of files. Defaults
 * gather in one list sorted by key, shared by the whole walk. A pane that is missing, unreadable
 * or malformed costs its own defaults and those of panes reached only through it, while the rest
 * of the walk goes on.
 */
#include "PlatformDependent/iPhonePlayer/SettingsBundleDefaults.h"
#include <algorithm>
#include <cstring>
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Platform/Shell/ShellBundle.h"
#include "PlatformDependent/iPhonePlayer/BundleTextFile.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSettingsDefaultsSource[] = "PlatformDependent/iPhonePlayer/SettingsBundleDefaults";
const char kRootPaneName[] = "Root";
const char kChildPaneType[] = "PSChildPaneSpecifier";

void LogSettingsProblem(const core::string& message, LogMode mode, int line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), mode, kSettingsDefaultsSource, line));
}

// A pane name stays inside the Settings folder: one non-empty file name.
bool IsPaneFileName(const core::string& name)
{
    // The name becomes part of a path, where a '/' would lead into another folder and a NUL would
    // cut the path short.
    return !name.empty() && std::find(name.begin(), name.end(), '/') == name.end() &&
           std::find(name.begin(), name.end(), '\0') == name.end();
}

core::string StringOf(const JSONValue& value)
{
    // The explicit length keeps a NUL inside the JSON string, which lets IsPaneFileName find it.
    return core::string(value.GetString(), value.GetStringLength(), kMemUtility);
}

// False for defaults the store has no kind for.
bool ReadDefaultValue(const JSONValue& value, PlayerPrefsEntry& entry)
{
    if (value.IsString())
    {
        entry.kind = PlayerPrefsKind::kString;
        entry.text = StringOf(value);
    }
    else if (value.IsBool())
    {
        entry.kind = PlayerPrefsKind::kInteger;
        entry.integer = value.GetBool() ? 1 : 0;
    }
    else if (value.IsInt64())
    {
        // Integers are tested before numbers in general, so 3 is stored as an integer and 2.5
        // falls through to the real kind.
        entry.kind = PlayerPrefsKind::kInteger;
        entry.integer = value.GetInt64();
    }
    else if (value.IsNumber())
    {
        entry.kind = PlayerPrefsKind::kReal;
        entry.real = value.GetDouble();
    }
    else
        return false;
    return true;
}

void SetDefault(PlayerPrefsEntries& defaults, const PlayerPrefsEntry& entry)
{
    // The binary search needs the list sorted by key, which holds because it starts empty and each
    // insertion goes in at the position found here. A key that is already present is overwritten,
    // so the value read last wins.
    PlayerPrefsEntry* at = std::lower_bound(defaults.begin(), defaults.end(), entry.key,
                                            [](const PlayerPrefsEntry& e, const core::string& key) { return e.key.compare(key) < 0; });
    if (at != defaults.end() && at->key == entry.key)
        *at = entry;
    else
        defaults.insert(at, entry);
}

class SettingsPaneWalker
{
public:
    SettingsPaneWalker(SettingsPaneReader reader, void* context, PlayerPrefsEntries& defaults)
        : m_Reader(reader), m_Context(context), m_Defaults(defaults)
    {
    }

    void ReadPane(const core::string& name)
    {
        if (std::find(m_PanesRead.begin(), m_PanesRead.end(), name) != m_PanesRead.end())
        {
            LogSettingsProblem(Format("The settings pane '%s' is named again after it was read; the repeat is skipped.", name.c_str()),
                               kLogModeAssetWarning, __LINE__);
            return;
        }
        // Noted before the pane is read, so panes that name each other end the recursion: if Root
        // names A and A names Root, the second Root is skipped with a warning.
        m_PanesRead.push_back(name);

        // The text and its parsed document are local to each call, so a parent's specifiers stay
        // valid while its child panes are read.
        core::string text(kMemUtility);
        core::string error(kMemUtility);
        const SettingsPaneRead read = m_Reader(m_Context, name, text, error);
        // A missing pane is no error and is passed over without a log entry.
        if (read == SettingsPaneRead::kMissing)
            return;
        if (read == SettingsPaneRead::kFailed)
        {
            LogSettingsProblem(Format("The settings pane '%s' cannot be read (%s); its defaults are left out.", name.c_str(), error.c_str()),
                               kLogModeAssetError, __LINE__);
            return;
        }
        const JSONRead json(text.c_str(), 0);
        const JSONValue* root = json.GetCurrentNode();
        if (json.HasParseError() || !root || !root->IsObject())
        {
            const core::string why = json.HasParseError() ? Format("%s at byte %zu", json.GetParseErrorText(), json.GetParseErrorOffset())
                                                          : core::string("it does not hold a JSON object");
            LogSettingsProblem(Format("The settings pane '%s' is malformed (%s); its defaults are left out.", name.c_str(), why.c_str()),
                               kLogModeAssetError, __LINE__);
            return;
        }
        const JSONValue::ConstMemberIterator specifiers = root->FindMember("PreferenceSpecifiers");
        if (specifiers == root->MemberEnd() || !specifiers->value.IsArray())
            return;
        for (const JSONValue& specifier : specifiers->value.GetArray())
        {
            if (specifier.IsObject())
                ReadSpecifier(name, specifier);
        }
    }

private:
    void ReadSpecifier(const core::string& pane, const JSONValue& specifier)
    {
        const JSONValue::ConstMemberIterator key = specifier.FindMember("Key");
        const JSONValue::ConstMemberIterator value = specifier.FindMember("DefaultValue");
        // A null default counts as none and is skipped without a warning. The child pane check
        // below runs either way, so one specifier can give both a default and a child.
        if (key != specifier.MemberEnd() && key->value.IsString() && value != specifier.MemberEnd() && !value->value.IsNull())
        {
            PlayerPrefsEntry entry;
            entry.key = StringOf(key->value);
            if (ReadDefaultValue(value->value, entry))
                SetDefault(m_Defaults, entry);
            else
                LogSettingsProblem(Format("The default of '%s' in the settings pane '%s' is neither a number nor a string; it is left out.",
                                          entry.key.c_str(), pane.c_str()),
                                   kLogModeAssetWarning, __LINE__);
        }

        const JSONValue::ConstMemberIterator type = specifier.FindMember("Type");
        if (type == specifier.MemberEnd() || !type->value.IsString() || std::strcmp(type->value.GetString(), kChildPaneType) != 0)
            return;
        const JSONValue::ConstMemberIterator file = specifier.FindMember("File");
        if (file == specifier.MemberEnd() || !file->value.IsString())
            return;
        const core::string child = StringOf(file->value);
        if (!IsPaneFileName(child))
        {
            LogSettingsProblem(Format("The child pane '%s' of the settings pane '%s' is not a file name of the Settings folder; it is skipped.",
                                      child.c_str(), pane.c_str()),
                               kLogModeAssetWarning, __LINE__);
            return;
        }
        // The child is read in full before the parent's next specifier. If the parent sets a key
        // to 1, then names a child setting it to 2, then sets it to 3, the value goes 1, 2, 3 and
        // ends as 3.
        ReadPane(child);
    }

    SettingsPaneReader m_Reader;
    void* m_Context;
    PlayerPrefsEntries& m_Defaults;
    dynamic_array<core::string> m_PanesRead{kMemUtility};
};

SettingsPaneRead ReadPaneFile(void* folder, const core::string& name, core::string& text, core::string& error)
{
    const core::string path = Format("%s/%s.json", static_cast<const char*>(folder), name.c_str());
    switch (ReadBundleTextFile(path.c_str(), kSettingsPaneMaxFileSize, text, error))
    {
        case BundleTextFileRead::kRead: return SettingsPaneRead::kRead;
        case BundleTextFileRead::kMissing: return SettingsPaneRead::kMissing;
        case BundleTextFileRead::kFailed: break;
    }
    return SettingsPaneRead::kFailed;
}
} // namespace

void CollectSettingsDefaults(SettingsPaneReader reader, void* context, PlayerPrefsEntries& defaults)
{
    // Cleared even without a reader, so the caller never keeps entries from an earlier collection.
    defaults.clear();
    if (!reader)
        return;
    SettingsPaneWalker walker(reader, context, defaults);
    walker.ReadPane(core::string(kRootPaneName, kMemUtility));
}

void CollectSettingsFolderDefaults(const char* folder, PlayerPrefsEntries& defaults)
{
    // The cast only fits the folder through the untyped context; ReadPaneFile turns it back into a
    // const string and does not write to it.
    CollectSettingsDefaults(&ReadPaneFile, const_cast<char*>(folder), defaults);
}

void RegisterSettingsBundleDefaults()
{
    const char* bundle = ShellMainBundlePath();
    if (!bundle || !bundle[0])
        return;
    const core::string folder = Format("%s/Settings", bundle);
    PlayerPrefsEntries defaults(kMemUtility);
    CollectSettingsFolderDefaults(folder.c_str(), defaults);
    // When nothing was collected the store is not called at all, so this function leaves its
    // defaults as they were.
    if (!defaults.empty())
        RegisterPlayerPrefsDefaults(defaults.data(), defaults.size());
}
