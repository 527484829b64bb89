#pragma once
// The preference store on the platform's user defaults. Until the store
// exists both calls do nothing.

// Registers the "PreferenceSpecifiers" defaults of the bundle's Settings folder.
void RegisterSettingsBundleDefaults();
// Writes the preferences out.
void PlayerPrefsSync();
