#pragma once
// The main bundle: the folder that holds the application's "Data" folder,
// "Info.json" (the information-property keys), "Settings" and "AssetCatalog".

// Empty until the application sets it.
const char* ShellMainBundlePath();
// Set by the application before it runs; copied.
void ShellSetMainBundlePath(const char* path);
