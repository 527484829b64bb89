#pragma once
// Templates of source objects: a template file is a source file whose
// objects a source instantiates any number of times. An instance entry
//   {"template": "templates/Offer.json", "idBase": 500,
//    "overrides": {"Offer/Buy": {"GameObject": {"m_Name": "Buy"}, "Text": {"m_Text": "Buy"}}}}
// stands for the template's objects with every id and every same-file
// reference moved by idBase, and the overridden fields replaced. Overrides
// name an object by its path of game object names from the template's root
// and a component by its class (the first of that class on the object,
// "Class#2" the second; "GameObject" is the object itself); their values are
// the including file's own, references unmoved.
#include <string>
#include "tools/ContentBuilder/JsonSource.h"

// Replaces every instance entry of the document (an array of entries) with
// its objects, templates within templates too. Template paths are relative to
// the content folder. False with the first fault.
bool ExpandSourceTemplates(const std::string& contentFolder, const std::string& sourceName, JsonValue& document, ContentError& error);
