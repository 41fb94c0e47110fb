// Loading the shell's module from the program's private library folder. The folder is named relative
// to the program (the build lays its output out as an installation does), so that an installed editor
// never reaches into a build tree or the current folder.
#include <dlfcn.h>

#include "editor/backend/platform/own_executable.hh"
#include "editor/shell/shell.hh"

namespace uvak::shell {

namespace {

#ifdef __APPLE__
constexpr const char* module_name = "uvaktext-shell.dylib";
#else
constexpr const char* module_name = "uvaktext-shell.so";
#endif

} // namespace

OpenedShell open_shell(const Config& config)
{
    auto self = platform::own_executable();
    if (!self)
        return std::string("chemin du programme introuvable");
    auto module = (self->parent_path() / UVAK_SHELL_MODULE_DIR / module_name).lexically_normal().string();
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        return "module des fenêtres illisible : " + std::string(error ? error : module);
    }
    auto open = reinterpret_cast<OpenFn>(dlsym(handle, "uvak_open_shell"));
    if (!open)
        return "module des fenêtres incomplet : " + module;
    std::string error;
    Shell* shell = open(config, error);
    if (!shell)
        return error;
    return std::unique_ptr<Shell>(shell);
}

} // namespace uvak::shell
