// The text of a document's lock file, read back as its owner.

#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.hh"
#include "engine/lock_file.hh"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace uvak::engine;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!uvak::base::is_valid_utf8(text))
        return 0;
    const LockOwner owner = parse_lock_owner(text);
    for (const std::string* field : {&owner.user, &owner.host, &owner.date, &owner.profile})
        if (field->find(',') != std::string::npos)
            std::abort();
    // Written again as the suite writes it, the owner reads back the same, unless its profile ends
    // in what the reader strips from the line's end.
    const std::string& profile = owner.profile;
    if (profile.empty() || (profile.back() != ';' && profile.back() != '\n' && profile.back() != '\r')) {
        std::string again = "Nom," + owner.user + "," + owner.host + "," + owner.date + "," + profile + ";\n";
        if (!(parse_lock_owner(again) == owner))
            std::abort();
    }
    (void)is_suite_profile(
        profile, std::string("file:///home/u/.config/uvak/profile"), std::string("file:///home/u/.config/libreoffice"));
    return 0;
}
