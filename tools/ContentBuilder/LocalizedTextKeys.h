#pragma once
// The localization keys the scenes author: a game object with a localized
// text script shows its key as the text of its UI Text, which the script
// replaces with the key's text at start, and a text watcher names the key it
// follows in its own field. Every such key must be in every language's table.
#include <string>
#include <vector>

struct ContentSources;

// The keys in order of first use, each once.
std::vector<std::string> CollectLocalizedTextKeys(const ContentSources& sources);
