/*
 * Starts LibreOfficeKit from a LibreOffice program directory: lok_init_2 opens the library, looks
 * up its hook and calls it with the install path and optional profile. Once the library is open,
 * every failure return closes it first, so an Error leaves no handle behind. On success the handle
 * travels in Loaded, which has no destructor, and its holder must pass it to unload.
 */
#include "engine/lok_loader.hh"

#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

#include "engine/utf8.hh"

namespace uvak::engine {

namespace {

#ifdef __APPLE__
constexpr const char* library_names[] = {"libsofficeapp.dylib", "libmergedlo.dylib"};
#else
constexpr const char* library_names[] = {"libsofficeapp.so", "libmergedlo.so"};
#endif

using Hook = LibreOfficeKit* (*)(const char* install_path, const char* user_profile_url);

std::string loader_error()
{
    // dlerror clears the message it returns and gives null when none is pending, so it is read
    // once and tested.
    const char* error = dlerror();
    return error ? std::string(error) : std::string("erreur inconnue");
}

} // namespace

base::Failure check_class_size(std::string_view class_name, std::size_t announced, std::size_t expected)
{
    if (announced == expected)
        return base::Failure::none();
    // Only the variable's existence counts: even an empty value accepts any size.
    if (std::getenv("UVAK_LOK_ANY_LAYOUT") != nullptr)
        return base::Failure::none();
    return base::Failure("LibreOfficeKit incompatible (" + std::string(class_name) + " : " + std::to_string(announced) +
        " octets annoncés, " + std::to_string(expected) + " attendus pour LibreOffice " +
        std::string(expected_libreoffice_version) + ")");
}

void allow_every_language()
{
    // The list is of prefixes, and every language tag starts with a letter.
    ::setenv("LOK_ALLOWLIST_LANGUAGES", "a b c d e f g h i j k l m n o p q r s t u v w x y z", 0);
}

Result<Loaded> lok_init_2(const std::string& program_dir, const std::optional<std::string>& user_profile)
{
    // Reported when no candidate exists; a library that exists but fails to open replaces it with
    // its own error.
    std::string pending = "aucune bibliothèque LibreOffice trouvée";
    void* handle = nullptr;
    std::string library;
    for (const char* name : library_names) {
        std::string candidate = program_dir + "/" + name;
        struct stat info;
        if (::stat(candidate.c_str(), &info) != 0)
            continue;
        dlerror();
        handle = dlopen(candidate.c_str(), RTLD_LAZY | RTLD_GLOBAL);
        if (handle != nullptr) {
            library = candidate;
            break;
        }
        pending = candidate + ": " + loader_error();
    }
    if (handle == nullptr)
        return Error{pending};

    // Drops any older message, so that loader_error below describes this lookup.
    dlerror();
    auto hook = reinterpret_cast<Hook>(dlsym(handle, "libreofficekit_hook_2"));
    if (hook == nullptr) {
        // The text is built before dlclose, which could replace the pending loader message.
        std::string error = library + ": libreofficekit_hook_2 introuvable: " + loader_error();
        dlclose(handle);
        return Error{error};
    }
    std::string install = utf8_lossy(program_dir);
    // A std::string may contain NUL, but the hook reads a C string and would see a path cut short
    // there.
    if (auto nul = install.find('\0'); nul != std::string::npos) {
        dlclose(handle);
        return Error{library + ": octet nul à la position " + std::to_string(nul) + " du dossier des programmes"};
    }
    std::optional<std::string> profile;
    if (user_profile) {
        profile = utf8_lossy(*user_profile);
        if (auto nul = profile->find('\0'); nul != std::string::npos) {
            dlclose(handle);
            return Error{library + ": octet nul à la position " + std::to_string(nul) + " du profil"};
        }
    }
    LibreOfficeKit* kit = hook(install.c_str(), profile ? profile->c_str() : nullptr);
    if (kit == nullptr) {
        dlclose(handle);
        return Error{library + ": initialisation de LibreOfficeKit refusée"};
    }
    return Loaded{library, handle, kit};
}

void unload(const Loaded& loaded)
{
    if (loaded.handle)
        dlclose(loaded.handle);
}

} // namespace uvak::engine
