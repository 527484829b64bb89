/*
 * Collects the bundle's side files from the content folder, checks them, and later writes them
 * out. BuildBundleFiles runs the Info, Settings and localization steps in that order and stops at
 * the first fault. Each step reads a file's raw bytes, parses them only to check them, and then
 * queues those same bytes, so the parsed form never reaches the output. WriteBundleFiles is a
 * separate call that puts the queued files on disk.
 */
#include "tools/ContentBuilder/BundleFiles.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include "Platform/Localization/LocalizationTables.h"
#include "game/LocalizedMenuKeys.h"
#include "game/PlantKeys.h"

namespace
{
constexpr const char kBundleSourceFolder[] = "bundle";
constexpr const char kLocalizationSourceFolder[] = "localization";
constexpr const char kInfoFileName[] = "Info.json";
constexpr const char kSettingsFolderName[] = "Settings";
constexpr const char kRootPaneFileName[] = "Root.json";
constexpr const char kCatalogLocalizationFolder[] = "AssetCatalog/Localization";

bool FailBundle(ContentError& error, const std::string& file, int32_t line, std::string message)
{
    error = {file, line, std::move(message)};
    return false;
}

bool ReadBundleSource(const std::filesystem::path& path, const std::string& displayName, std::string& bytes, ContentError& error)
{
    // Binary mode keeps line ends as they are, which the unchanged copy in the bundle depends on.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return FailBundle(error, displayName, 0, "cannot be read");
    std::ostringstream text;
    // Inserting from an empty file sets the stream's fail bit, but str() still gives an empty
    // string, so such a file reads as zero bytes and not as an error here.
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

// The keys the shell reads from Info.json and the kind each takes.
struct InfoKey
{
    const char* name;
    JsonValue::Kind kind;
};
// CheckInfo checks the items of an array against the interface orientations whatever the key is,
// so a second array key here would need its own item check there.
constexpr InfoKey kInfoKeys[] = {
    {"CFBundleIdentifier", JsonValue::kString},
    {"CFBundleVersion", JsonValue::kString},
    {"CFBundleShortVersionString", JsonValue::kString},
    {"UISupportedInterfaceOrientations", JsonValue::kArray},
    {"UIStatusBarHidden", JsonValue::kBool},
    {"UIStatusBarStyle", JsonValue::kString},
    {"UIViewControllerBasedStatusBarAppearance", JsonValue::kBool},
    {"Quarn_LoadingActivityIndicatorStyle", JsonValue::kNumber},
};
constexpr const char* kInterfaceOrientations[] = {"UIInterfaceOrientationPortrait", "UIInterfaceOrientationPortraitUpsideDown",
                                                  "UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight"};

const char* InfoKindName(JsonValue::Kind kind)
{
    switch (kind)
    {
    case JsonValue::kString:
        return "a string";
    case JsonValue::kArray:
        return "an array";
    case JsonValue::kBool:
        return "a boolean";
    // Stands for kNumber, which CheckInfo accepts only as an integer.
    default:
        return "an integer";
    }
}

bool CheckInfo(const JsonValue& root, const std::string& file, ContentError& error)
{
    if (root.kind != JsonValue::kObject)
        return FailBundle(error, file, root.line, "takes an object of information-property keys");
    for (const JsonMember& member : root.members)
    {
        const InfoKey* key = std::find_if(std::begin(kInfoKeys), std::end(kInfoKeys),
                                          [&](const InfoKey& known) { return member.name == known.name; });
        // An unlisted key is refused rather than passed through, so a misspelt name fails the
        // build instead of having no effect in the player.
        if (key == std::end(kInfoKeys))
            return FailBundle(error, file, member.value.line, "key '" + member.name + "' is not read by the player");
        // The extra test applies to number keys: 1 passes, 1.5 does not.
        if (member.value.kind != key->kind || (key->kind == JsonValue::kNumber && !member.value.isInteger))
            return FailBundle(error, file, member.value.line,
                              "key '" + member.name + "' takes " + InfoKindName(key->kind));
        for (const JsonValue& item : member.value.items)
        {
            const bool known = item.kind == JsonValue::kString &&
                               std::find(std::begin(kInterfaceOrientations), std::end(kInterfaceOrientations), item.text) !=
                                   std::end(kInterfaceOrientations);
            if (!known)
                return FailBundle(error, file, item.line, "'" + member.name + "' lists an unknown interface orientation");
        }
    }
    return true;
}

bool AddInfo(const std::filesystem::path& bundle, std::vector<BundleFile>& files, ContentError& error)
{
    // The file is optional; without it the step succeeds and adds nothing.
    if (!std::filesystem::exists(bundle / kInfoFileName))
        return true;
    const std::string display = std::string(kBundleSourceFolder) + "/" + kInfoFileName;
    BundleFile file{kInfoFileName, {}};
    JsonValue root;
    // The order matters: parsing needs the bytes, checking needs the parsed tree, and the file is
    // queued only when all three succeed.
    if (!ReadBundleSource(bundle / kInfoFileName, display, file.bytes, error) || !ParseJsonSource(display, file.bytes, root, error) ||
        !CheckInfo(root, display, error))
        return false;
    files.push_back(std::move(file));
    return true;
}

// A pane: an object whose "PreferenceSpecifiers" array holds objects; a
// child pane's "File" names another pane of the folder.
bool CheckPane(const JsonValue& root, const std::string& file, const std::set<std::string>& panes, ContentError& error)
{
    // One null stands for two faults, a root that is not an object and an object without the
    // member, so both get the same message.
    const JsonValue* specifiers = root.kind == JsonValue::kObject ? root.Find("PreferenceSpecifiers") : nullptr;
    if (!specifiers || specifiers->kind != JsonValue::kArray)
        return FailBundle(error, file, root.line, "takes an object with a \"PreferenceSpecifiers\" array");
    for (const JsonValue& specifier : specifiers->items)
    {
        if (specifier.kind != JsonValue::kObject)
            return FailBundle(error, file, specifier.line, "a preference specifier is an object");
        // These members may be missing but must be strings when present. The child pane lookup
        // below relies on that when it uses the text of "File".
        for (const char* name : {"Type", "Key", "File", "Title"})
        {
            const JsonValue* text = specifier.Find(name);
            if (text && text->kind != JsonValue::kString)
                return FailBundle(error, file, text->line, std::string("\"") + name + "\" takes a string");
        }
        const JsonValue* key = specifier.Find("Key");
        const JsonValue* value = specifier.Find("DefaultValue");
        // A default without a key has no preference to belong to.
        if (value && !key)
            return FailBundle(error, file, value->line, "a \"DefaultValue\" needs a \"Key\"");
        if (value && value->kind != JsonValue::kString && value->kind != JsonValue::kNumber && value->kind != JsonValue::kBool)
            return FailBundle(error, file, value->line, "\"DefaultValue\" takes a string, a number or a boolean");
        const JsonValue* child = specifier.Find("File");
        // Panes are named without the extension: "File": "Sound" needs Sound.json in the folder,
        // with the same upper and lower case.
        if (child && !panes.count(child->text))
            return FailBundle(error, file, child->line, "child pane '" + child->text + "' is not in the Settings folder");
    }
    return true;
}

bool AddSettings(const std::filesystem::path& bundle, std::vector<BundleFile>& files, ContentError& error)
{
    const std::filesystem::path folder = bundle / kSettingsFolderName;
    if (!std::filesystem::is_directory(folder))
        return true;
    const std::string displayFolder = std::string(kBundleSourceFolder) + "/" + kSettingsFolderName;
    std::vector<std::string> names;
    std::error_code failure;
    // A folder that cannot be opened gives no entries, and the check for the root pane below then
    // reports it.
    for (const auto& entry : std::filesystem::directory_iterator(folder, failure))
    {
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified. Sorting makes the order of the files, and which fault is
    // reported first, the same on every machine.
    std::sort(names.begin(), names.end());
    if (std::find(names.begin(), names.end(), kRootPaneFileName) == names.end())
        return FailBundle(error, displayFolder, 0, std::string("has no ") + kRootPaneFileName);
    std::set<std::string> panes;
    // Cuts the 5 characters of ".json", which the extension test above guarantees: "Root.json"
    // becomes "Root". The set is complete before any pane is checked, so a pane may name one that
    // sorts after it.
    for (const std::string& name : names)
        panes.insert(name.substr(0, name.size() - 5));
    for (const std::string& name : names)
    {
        const std::string display = displayFolder + "/" + name;
        BundleFile file{std::string(kSettingsFolderName) + "/" + name, {}};
        JsonValue root;
        if (!ReadBundleSource(folder / name, display, file.bytes, error) || !ParseJsonSource(display, file.bytes, root, error) ||
            !CheckPane(root, display, panes, error))
            return false;
        files.push_back(std::move(file));
    }
    return true;
}

bool AddLocalization(const std::filesystem::path& folder, const BundleTextRequirements& texts, std::vector<BundleFile>& files,
                     ContentError& error)
{
    if (!std::filesystem::is_directory(folder))
        return true;
    const std::string listDisplay = std::string(kLocalizationSourceFolder) + "/" + Localization::kLanguageListFile;
    BundleFile list{std::string(kCatalogLocalizationFolder) + "/" + Localization::kLanguageListFile, {}};
    // Once the localization folder exists the language list is required, and so is a table for
    // every language in it.
    if (!ReadBundleSource(folder / Localization::kLanguageListFile, listDisplay, list.bytes, error))
        return false;
    dynamic_array<Localization::Language> languages(kMemTempAlloc);
    core::string message(kMemTempAlloc);
    // The player's own readers, so that what they refuse never ships.
    if (!Localization::ReadLanguageList(listDisplay.c_str(), list.bytes.data(), list.bytes.size(), languages, message))
        return FailBundle(error, listDisplay, 0, message.c_str());
    files.push_back(std::move(list));

    std::vector<Localization::Table> tables;
    // Starts with the keys the game needs and grows by every key found in a table, so it ends as
    // the union of them all.
    std::set<std::string> keys(texts.keys.begin(), texts.keys.end());
    for (const Localization::Language& language : languages)
    {
        const std::string name = std::string(language.code.c_str()) + ".json";
        const std::string display = std::string(kLocalizationSourceFolder) + "/" + name;
        BundleFile table{std::string(kCatalogLocalizationFolder) + "/" + name, {}};
        if (!ReadBundleSource(folder / name, display, table.bytes, error))
            return false;
        tables.emplace_back();
        // The message is filled by the reader and is passed on as the text of the fault.
        if (!Localization::ReadLanguageTable(display.c_str(), language.code.c_str(), table.bytes.data(), table.bytes.size(),
                                             tables.back(), message))
            return FailBundle(error, display, 0, message.c_str());
        for (const Localization::Text& text : tables.back().texts)
            keys.insert(text.key.c_str());
        files.push_back(std::move(table));
    }
    // A second pass, because the set of keys is complete only after the last table is read. If the
    // first language alone has a key "Quit", every other language fails for it. tables[i] belongs
    // to languages[i], since both follow the order of the list.
    for (size_t i = 0; i < tables.size(); ++i)
    {
        for (const std::string& key : keys)
        {
            if (!tables[i].Find(key.c_str(), key.size()))
                return FailBundle(error, std::string(kLocalizationSourceFolder) + "/" + languages[i].code.c_str() + ".json", 0,
                                  "no text for key '" + key + "' in language '" + languages[i].code.c_str() + "'");
        }
    }
    return true;
}
} // namespace

// Gathers the keys from the game's own constants, so a key added to those arrays becomes required
// without a change here. Repeated keys do no harm, as AddLocalization puts them into a set.
BundleTextRequirements GameMenuTextRequirements()
{
    BundleTextRequirements texts;
    texts.keys.assign(std::begin(Game::kMainMenuKeys), std::end(Game::kMainMenuKeys));
    texts.keys.insert(texts.keys.end(), std::begin(Game::kPanelKeys), std::end(Game::kPanelKeys));
    texts.keys.push_back(Game::kTextWatcherDefaultKey);
    // The texts the plant's upgrades write in the player's language.
    for (const char* key : {Game::kUpgrade7TextKey, Game::kUpgrade8TextAKey, Game::kUpgrade8TextBKey})
        texts.keys.push_back(key);
    return texts;
}

bool BuildBundleFiles(const std::string& contentFolder, const BundleTextRequirements& texts, std::vector<BundleFile>& files,
                      ContentError& error)
{
    files.clear();
    const std::filesystem::path content(contentFolder);
    // Each && stops at the first failing step; "files" may then still hold what earlier steps
    // queued, so it is of use only when the result is true.
    return AddInfo(content / kBundleSourceFolder, files, error) && AddSettings(content / kBundleSourceFolder, files, error) &&
           AddLocalization(content / kLocalizationSourceFolder, texts, files, error);
}

bool WriteBundleFiles(const std::vector<BundleFile>& files, const std::string& bundleFolder, std::string& error)
{
    for (const BundleFile& file : files)
    {
        const std::filesystem::path path = std::filesystem::path(bundleFolder) / file.path;
        std::error_code failure;
        // The error code is not looked at: without the folder the file cannot be opened, and the
        // test after the write reports that.
        std::filesystem::create_directories(path.parent_path(), failure);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        // Flushing before the test brings out errors of data still in the buffer, such as a full
        // disk. It also catches a failed open. Files written before the failing one stay on disk.
        if (!out.flush())
        {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

std::string BundleFolderOfDataFolder(const std::string& dataFolder)
{
    // "Game/Data/" has an empty last part after normalizing, so the first step up only removes the
    // slash and gives "Game/Data"; the next gives "Game". A bare "Data" has no parent, and the
    // result is ".".
    std::filesystem::path data = std::filesystem::path(dataFolder).lexically_normal();
    if (!data.has_filename())
        data = data.parent_path();
    const std::filesystem::path bundle = data.parent_path();
    return bundle.empty() ? std::string(".") : bundle.string();
}
