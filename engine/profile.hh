// The LibreOffice user profile the engine runs with: product name, document language, grammar and
// spell checking and the CSV import dialog, written as items of "user/registrymodifications.xcu".
// Items replace whatever entries for the same property exist; all other text is left untouched.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/settings.hh"

namespace uvak::engine {

struct Item {
    std::string name;
    std::optional<std::string> value; // XML text of a <value> element; none removes the property
    std::string path;
    bool string_list = false;
};

// The registry file used when there is none (or it holds no "</oor:items>").
extern const std::string_view registry_skeleton;

// <value>{text}</value> with &, <, > and " escaped.
std::string xml_value(std::string_view text);

// The items, in the order they are applied.
std::vector<Item> registry_items(const std::string& doc_lang, const std::optional<std::string>& grammar_url);

// Applies the items to the text of a registry file. Applying them to their own result gives the
// same text again.
std::string apply_items(std::string_view text, const std::vector<Item>& items);

// Prepares the profile directory (the crash report of a previous run removed, the items applied),
// writing progress and failures to standard error, and returns the profile's directory URL ("" when
// none can be formed).
std::string prepare_profile(const Settings& settings);

} // namespace uvak::engine
