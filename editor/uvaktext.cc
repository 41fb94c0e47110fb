// uvaktext: the editor. Hands its command line to a running editor when there is one; otherwise
// opens the first window and runs until the last window closes.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/backend/app.hh"
#include "editor/backend/instance_listener.hh"
#include "editor/backend/launch_args.hh"
#include "editor/backend/router.hh"
#include "editor/backend/storage.hh"
#include "editor/shell/assets.hh"
#include "editor/shell/shell.hh"

namespace {

void diagnose(const std::string& what, const std::string& error)
{
    std::fprintf(stderr, "UvakText : %s (%s)\n", what.c_str(), error.c_str());
}

// `--automation`, before any "--", lets a WebDriver session drive the windows (tests only).
bool asks_automation(const std::vector<std::string>& args)
{
    for (const auto& arg : args) {
        if (arg == "--")
            return false;
        if (arg == "--automation")
            return true;
    }
    return false;
}

std::filesystem::path current_dir()
{
    std::error_code error;
    auto cwd = std::filesystem::current_path(error);
    return error ? std::filesystem::path("/") : cwd;
}

int run(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);

    // The shell's context: its configuration and the page compiled into the program.
    uvak::shell::Config config;
    config.automation = asks_automation(args);
    if (!uvak::shell::find_asset(uvak::shell::page_assets(), "/index.html")) {
        diagnose("contexte de l'application", "la page intégrée « /index.html » est absente");
        return 1;
    }

    const auto user_dir = uvak::storage::user_dir();

    if (uvak::asks_version(args)) {
        std::printf("UvakText %s\n", std::string(uvak::version).c_str());
        return 0;
    }

    const auto launch = uvak::launch_from_args(args, current_dir());
    if (uvak::instance::offer(user_dir, launch))
        return 0;

    auto opened = uvak::shell::open_shell(config);
    if (auto* failure = std::get_if<std::string>(&opened)) {
        diagnose("démarrage d'UvakText", *failure);
        return 1;
    }
    // These live as long as the process: the listener thread and pool threads may still use them
    // while the process ends.
    auto* shell = std::get<std::unique_ptr<uvak::shell::Shell>>(opened).release();
    auto* state = new uvak::AppState(user_dir);
    auto* app = new uvak::App{*state, *shell};
    auto* router = new uvak::Router(uvak::command_table());
    shell->attach(*router, *app);

    auto listening = uvak::instance::listen(
        user_dir, [app](const uvak::instance::Launch& request) { uvak::on_launch(*app, request); });
    if (listening.port)
        state->set_instance_port(listening.port);
    else
        diagnose("instance unique indisponible", listening.error);

    auto created = uvak::create_window(*app, launch.files);
    if (created.error) {
        diagnose("démarrage d'UvakText", created.error.text());
        uvak::exit_cleanup(*app);
        return 1;
    }

    shell->run();
    uvak::exit_cleanup(*app);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return run(argc, argv);
}
