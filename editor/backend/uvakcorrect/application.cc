/*
 * Starts an application by one of two roads chosen from its path: a bundle goes to launch_bundle,
 * anything else is run as a detached program. Either gives an error number, zero meaning success,
 * and open_app turns the others into the system's text.
 */
#include "editor/backend/uvakcorrect/application.hh"

#include "editor/backend/platform/app_bundles.hh"
#include "editor/backend/platform/child_process.hh"
#include "editor/backend/textio/sys_error.hh"

namespace uvak::uvakcorrect {

bool is_bundle(const std::filesystem::path& app)
{
    // "/Applications/X.app/" names the bundle too.
    std::string name = app.string();
    // Stops at one character, so "/" stays as it is.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    name = std::filesystem::path(name).filename().string();
    const auto dot = name.rfind('.');
    // "X.app" has its dot at 1 and passes; ".app" has it at 0 and does not.
    return dot != std::string::npos && dot > 0 && name.compare(dot + 1, std::string::npos, "app") == 0;
}

base::Failure open_app(const std::filesystem::path& app)
{
    int error = is_bundle(app) ? platform::launch_bundle(app, {}) : platform::launch_detached({app.string()});
    if (error)
        return base::Failure(textio::SysError::from_errno(error).text());
    return base::Failure::none();
}

} // namespace uvak::uvakcorrect
