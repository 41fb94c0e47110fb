#include "engine/startup.hh"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "engine/engine.hh"
#include "engine/life_mark.hh"
#include "engine/lok_loader.hh"
#include "engine/lok_office.hh"
#include "engine/private_temp.hh"
#include "engine/profile.hh"
#include "engine/protocol.hh"
#include "engine/request_loop.hh"
#include "engine/settings.hh"

namespace uvak::engine {

namespace {

// Document password, password to modify, part numbers in invalidation callbacks.
constexpr unsigned long long optional_features = 7;

[[noreturn]] void usage_error(const char* message)
{
    std::fprintf(stderr, "uvak-engine: %s\n", message);
    std::exit(2);
}

} // namespace

void start(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("uvak-engine %s\n", engine_version);
        std::fflush(stdout);
        std::exit(0);
    }
    if (argc > 1)
        usage_error("aucun argument attendu : la configuration passe par les variables UVAK_ENGINE_*");

    auto settings = parse_settings(process_environment());
    if (!settings)
        usage_error("UVAK_ENGINE_PROGRAM_DIR est obligatoire");
    remove_engine_variables();

    // A parent that goes away must end the engine through a failed write, not through SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    // Frames leave through a private copy of standard output; whatever LibreOffice or a library
    // prints lands on standard error instead. Programs LibreOffice starts do not inherit the copy.
    std::fflush(stdout);
    int frames = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (frames < 0) {
        std::fputs("dup(stdout) a échoué\n", stderr);
        std::abort();
    }
    ::dup2(2, 1);
    auto out = std::make_shared<Output>(frames);

    remove_private_temp_on_signals();
    if (!make_private_temp())
        std::fputs("uvak-engine : dossier temporaire privé impossible, LibreOffice utilise celui du système\n", stderr);

    std::optional<std::string> profile_url;
    if (settings->profile) {
        profile_url = prepare_profile(*settings);
        // Tells another engine of this machine that the locks naming this profile are still held.
        hold(*settings->profile);
    }

    allow_every_language();

    std::fprintf(
        stderr, "uvak-engine %s : démarrage de LibreOffice (%s)\n", engine_version, settings->program_dir.c_str());
    auto office = Office::init(settings->program_dir, profile_url);
    if (!office) {
        std::fprintf(stderr, "uvak-engine : échec de l'initialisation : %s\n", office.error().message.c_str());
        send(*out, Json{{"event", "fatal"}, {"error", office.error().message}});
        end_process(1);
    }
    std::fprintf(
        stderr, "uvak-engine : LibreOffice initialisé (%s)\n", office->version_info().value_or(std::string{}).c_str());
    office->set_optional_features(optional_features);

    // Never destroyed: the process ends with an immediate exit.
    auto* engine = new Engine(std::move(office.value()), std::move(*settings), std::move(profile_url), out);
    engine->register_office_callback();

    Json version = nullptr;
    if (auto info = engine->office.version_info())
        version = *info;
    Json ready = {{"event", "ready"}, {"libreoffice", std::move(version)}};
    run(*engine, *out, ready);
}

} // namespace uvak::engine
