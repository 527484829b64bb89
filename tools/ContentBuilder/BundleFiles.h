#pragma once
// The files of the application bundle beside "Data": "Info.json" (the
// information-property keys the shell reads), the "Settings" panes with the
// preference defaults, and "AssetCatalog/Localization" (the language list and
// one text table per language, served under "res:"). They come from the
// content folder's "bundle" and "localization" folders, are checked and are
// written unchanged, so equal sources give byte-equal files. A content
// folder without these sources gives none of the files.
#include <string>
#include <vector>
#include "tools/ContentBuilder/JsonSource.h"

struct BundleFile
{
    std::string path; // relative to the bundle folder, '/' separated
    std::string bytes;
};

// The keys every language's table must hold, besides the keys any table holds.
struct BundleTextRequirements
{
    std::vector<std::string> keys;
};

// The keys of the game's menus: the main menu's and the panel's texts and
// the text watcher's default.
BundleTextRequirements GameMenuTextRequirements();

// False with the first fault: a missing or malformed file, a key Info.json
// may not hold, a settings pane naming a missing pane, a table without a key.
bool BuildBundleFiles(const std::string& contentFolder, const BundleTextRequirements& texts, std::vector<BundleFile>& files,
                      ContentError& error);
// Writes the files under the folder, creating folders as needed.
bool WriteBundleFiles(const std::vector<BundleFile>& files, const std::string& bundleFolder, std::string& error);
// The folder holding a Data folder given by path.
std::string BundleFolderOfDataFolder(const std::string& dataFolder);
