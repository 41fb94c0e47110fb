// Tiles through uvak-engine on real LibreOffice, against what cannot be avoided: LibreOffice
// painting the tile (through the binding, in this process, no frames) plus moving its bytes
// through a pipe between two processes. Also prints the engine's start-up and load times, how soon
// what LibreOffice does after a reply reaches the parent, and what an idle engine costs.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/fd_io.hh"
#include "base/little_endian.hh"
#include "base/unique_fd.hh"
#include "engine/lok_office.hh"
#include "engine/protocol.hh"
#include "tests/support/child.hh"

// Times a spawned engine starting, loading and painting, then has LibreOffice paint the same tiles
// in this process and divides the first by paint plus pipe time. Pipe baselines come first, then
// one engine per sample, and LibreOffice starts here last. The stages meet in arrays indexed by
// document and tile size, filled early and read by the final loop. Called with --bare-start, the
// program only starts LibreOffice and exits, which is how the bare start-up is timed.
extern char** environ;

namespace fs = std::filesystem;
using namespace uvak::engine;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A pipe hands over a large block in pieces, so this loops until `size` bytes are in. End of
// stream or an error gives false, with `into` perhaps partly filled.
bool read_all(int fd, std::uint8_t* into, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::read(fd, into, size);
        if (n <= 0)
            return false;
        into += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void write_all(int fd, const std::uint8_t* data, std::size_t size)
{
    (void)uvak::base::write_all(fd, {reinterpret_cast<const char*>(data), size});
}

// Seconds to move `size` bytes through a pipe to another process that reads them into a buffer
// of its own, averaged over `rounds`.
double pipe_seconds(std::size_t size, int rounds)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return 0;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[1]);
        std::vector<std::uint8_t> buffer(size);
        // One round more than is timed, to take in the parent's warm-up block. With fewer reads
        // here the parent's last write would meet a pipe nobody reads.
        for (int r = 0; r < rounds + 1; ++r)
            if (!read_all(fds[0], buffer.data(), size))
                _exit(1);
        _exit(0);
    }
    ::close(fds[0]);
    std::vector<std::uint8_t> data(size, 0x7F);
    write_all(fds[1], data.data(), size); // warm-up
    auto start = Clock::now();
    for (int r = 0; r < rounds; ++r)
        write_all(fds[1], data.data(), size);
    ::close(fds[1]);
    // A write returns once its last bytes fit in the pipe, before they are read. Waiting for the
    // child before looking at the clock counts the transfer to its end.
    int status;
    ::waitpid(child, &status, 0);
    return seconds_since(start) / rounds;
}

// A parent of uvak-engine that reads pixel payloads straight into one reused buffer.
class Parent {
public:
    Parent(const std::string& program, const std::string& profile)
    {
        std::vector<uvak::test_support::EnvChange> changes;
        for (char** e = environ; *e; ++e)
            if (std::string_view entry = *e; entry.starts_with("UVAK_"))
                changes.emplace_back(std::string(entry.substr(0, entry.find('='))), std::nullopt);
        changes.emplace_back("UVAK_ENGINE_PROGRAM_DIR", "/usr/lib/libreoffice/program");
        changes.emplace_back("UVAK_ENGINE_PROFILE", profile);
        changes.emplace_back("UVAK_LOK_ANY_LAYOUT", "1");
        const uvak::base::UniqueFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        const auto engine =
            uvak::test_support::spawn_piped(program, {}, uvak::test_support::environment_with(changes), null.get());
        pid_ = engine.pid;
        to_ = engine.input;
        from_ = engine.output;
    }
    ~Parent()
    {
        ::close(to_);
        ::close(from_);
        int status;
        ::waitpid(pid_, &status, 0);
    }

    // The next reply (events skipped); its pixels are in `payload`.
    Json next_reply()
    {
        for (;;) {
            Json value = next_frame();
            if (!value.contains("event") || value["event"] == "ready")
                return value;
        }
    }
    // The next frame, reply or event.
    Json next_frame()
    {
        {
            std::uint8_t header[8];
            if (!read_all(from_, header, 8))
                std::exit(1);
            auto le = [&](int at) { return uvak::base::load_le<std::uint32_t>(header + at); };
            std::string json(le(0), '\0');
            std::size_t size = le(4);
            if (payload.size() < size)
                payload.resize(size);
            if (!read_all(from_, reinterpret_cast<std::uint8_t*>(json.data()), json.size()) ||
                !read_all(from_, payload.data(), size))
                std::exit(1);
            return Json::parse(json);
        }
    }
    // Waits up to `timeout` for frames to read.
    bool readable(std::chrono::milliseconds timeout) const
    {
        pollfd p{from_, POLLIN, 0};
        return ::poll(&p, 1, int(timeout.count())) > 0;
    }
    // Processor time used by the engine so far.
    double processor_seconds() const
    {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 0; i < 13 && fields >> field; ++i)
            if (i >= 11)
                ticks += std::stod(field);
        return ticks / double(::sysconf(_SC_CLK_TCK));
    }
    Json call(const Json& request)
    {
        std::string text = to_json_text(request);
        std::uint8_t header[8] = {};
        for (int i = 0; i < 4; ++i)
            header[i] = std::uint8_t(text.size() >> (8 * i));
        write_all(to_, header, 8);
        write_all(to_, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        return next_reply();
    }

    std::vector<std::uint8_t> payload;

private:
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
};

// Milliseconds from the reply to `request` to the last event named `name` that follows it with no
// other request, the events being over once none comes for a second; negative when none came.
double last_event_after_reply(Parent& parent, const Json& request, const std::string& name)
{
    parent.call(request);
    auto replied = Clock::now();
    double last = -1;
    while (parent.readable(std::chrono::seconds(1))) {
        Json event = parent.next_frame();
        if (event.value("name", "") == name)
            last = seconds_since(replied) * 1e3;
    }
    return last;
}

// What LibreOffice does on its own after a reply, and what an engine holding a document costs idle.
void measure_work_between_requests(Parent& parent)
{
    parent.call(
        {{"cmd", "client_zoom"}, {"tile_px_w", 256}, {"tile_px_h", 256}, {"tile_twip_w", 3840}, {"tile_twip_h", 3840}});
    parent.call({{"cmd", "visible_area"}, {"x", 0}, {"y", 0}, {"w", 20000}, {"h", 20000}});
    double result = last_event_after_reply(
        parent, {{"cmd", "uno"}, {"command", ".uno:Bold"}, {"notify", true}}, "uno_command_result");
    std::printf("engine_uno_result_after_reply: %.1f ms (ratio %.2f, goal ≤ 1) [50 ms]\n", result, result / 50);
    double typed = last_event_after_reply(parent, {{"cmd", "text"}, {"text", "Bonjour le monde "}}, "invalidate_tiles");
    std::printf("engine_text_invalidation_after_reply: %.1f ms (ratio %.2f, goal ≤ 1) [50 ms]\n", typed, typed / 50);
    // A misspelt word is underlined by LibreOffice's own checking, which waits for typing to pause.
    double underlined = last_event_after_reply(parent, {{"cmd", "text"}, {"text", "une fote "}}, "invalidate_tiles");
    std::printf("engine_spelling_underline_after_reply: %.1f ms (no goal: LibreOffice checks once typing pauses)\n",
        underlined);
    double before = parent.processor_seconds();
    auto start = Clock::now();
    while (seconds_since(start) < 10)
        if (parent.readable(std::chrono::milliseconds(200)))
            parent.next_frame();
    double share = (parent.processor_seconds() - before) / seconds_since(start) * 100;
    std::printf("engine_idle_with_document: %.2f %% of a core (ratio %.2f, goal ≤ 1) [1 %%]\n", share, share);
}

struct Sample {
    const char* document;
    std::string path;
};

struct TileSize {
    int pixels;
    int rounds;
};

// Small tiles get more rounds to steady a short time: 256 pixels square is 262,144 bytes at 4 per
// pixel, 4096 square is 64 MiB. The loops and arrays in main() count on exactly two entries.
constexpr TileSize sizes[] = {{256, 40}, {4096, 3}};

Json paint_request(int pixels)
{
    // The direct paint in main() uses the same factor. Both must change together, or the two sides
    // would paint different areas.
    int twips = pixels * 15; // 256 pixels for 3840 twips: 100 % zoom
    return Json{{"cmd", "paint"}, {"px_w", pixels}, {"px_h", pixels}, {"x", 0}, {"y", 0}, {"w", twips}, {"h", twips}};
}

void write_samples(const std::string& dir, std::vector<Sample>& samples)
{
    std::ofstream csv(dir + "/chiffres.csv");
    csv << "mois;ventes;coûts;marge\n";
    // Row 60, for example, reads M60;20;420;"180,5", since 60 × 17 % 1000 is 20 and 60 × 7 % 500
    // is 420.
    for (int i = 1; i <= 400; ++i)
        csv << "M" << i << ";" << i * 17 % 1000 << ";" << i * 7 % 500 << ";\"" << i * 3 << ",5\"\n";
    std::ofstream fodt(dir + "/texte.fodt");
    fodt << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>)";
    for (int i = 0; i < 200; ++i)
        fodt << "<text:p>Paragraphe " << i << " : le vif renard brun saute par-dessus le chien paresseux, "
             << "puis revient sur ses pas pour relire la page entière.</text:p>";
    fodt << "</office:text></office:body></office:document>\n";
    // The spreadsheet must stay first, because main() adds the CSV options for index 0. Both files
    // are complete once this function returns and its streams close.
    samples = {{"spreadsheet", dir + "/chiffres.csv"}, {"text", dir + "/texte.fodt"}};
}

// Seconds from spawning this program in its bare start-up mode to its end: LibreOffice started
// through the hook alone, with a fresh profile, as the engine starts it.
double bare_startup_seconds(const std::string& profile)
{
    std::string self = fs::canonical("/proc/self/exe").string();
    char* argv[] = {self.data(), const_cast<char*>("--bare-start"), const_cast<char*>(profile.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ::setenv("UVAK_LOK_ANY_LAYOUT", "1", 1);
    auto start = Clock::now();
    pid_t child;
    if (posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ) != 0)
        return 0;
    posix_spawn_file_actions_destroy(&actions);
    int status;
    ::waitpid(child, &status, 0);
    ::unsetenv("UVAK_LOK_ANY_LAYOUT");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds_since(start) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--bare-start") {
        allow_every_language();
        auto office = Office::init("/usr/lib/libreoffice/program", "file://" + std::string(argv[2]));
        _exit(office ? 0 : 1);
    }
    // The engine of the same build, unless another is named.
    std::string engine = argc > 1
        ? argv[1]
        : (fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "uvak-engine").string();
    if (!fs::exists(engine)) {
        std::fprintf(stderr, "engine_tiles: %s introuvable\n", engine.c_str());
        return 1;
    }
    fs::path dir = fs::temp_directory_path() / ("uvak-engine-tiles-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<Sample> samples;
    write_samples(dir.string(), samples);

    // Pipe baselines first: nothing forks once LibreOffice runs in this process.
    double pipe_time[2];
    for (int s = 0; s < 2; ++s) {
        std::size_t bytes = std::size_t(sizes[s].pixels) * sizes[s].pixels * 4;
        pipe_time[s] = pipe_seconds(bytes, sizes[s].rounds * 2);
    }

    // Two fresh starts of each, the faster counted: the first start on a cold cache is slower.
    double bare_startup = std::min(
        bare_startup_seconds((dir / "profil-nu-0").string()), bare_startup_seconds((dir / "profil-nu-1").string()));
    double engine_startup = 1e9;

    double engine_time[2][2];
    for (std::size_t d = 0; d < samples.size(); ++d) {
        auto start = Clock::now();
        Parent parent(engine, (dir / ("profil-" + std::to_string(d))).string());
        parent.next_reply(); // ready
        engine_startup = std::min(engine_startup, seconds_since(start));
        start = Clock::now();
        Json loaded = parent.call({{"cmd", "load"}, {"path", samples[d].path}});
        std::printf("engine_load_%s: %.3f s\n", samples[d].document, seconds_since(start));
        if (loaded["ok"] != true) {
            std::fprintf(stderr, "engine_tiles: %s\n", loaded.dump().c_str());
            return 1;
        }
        if (d == 0) {
            // A request LibreOffice never sees: what a round trip costs by itself.
            start = Clock::now();
            for (int r = 0; r < 200; ++r)
                parent.call({{"cmd", "aucune"}});
            std::printf("engine_round_trip_without_libreoffice: %.3f ms\n", seconds_since(start) / 200 * 1e3);
        }
        if (d == 1)
            measure_work_between_requests(parent);
        for (int s = 0; s < 2; ++s) {
            parent.call(paint_request(sizes[s].pixels)); // warm-up
            start = Clock::now();
            for (int r = 0; r < sizes[s].rounds; ++r)
                parent.call(paint_request(sizes[s].pixels));
            engine_time[d][s] = seconds_since(start) / sizes[s].rounds;
        }
        parent.call({{"cmd", "quit"}});
    }

    std::printf("engine_startup: %.2f s (ratio %.2f, goal ≤ 1.15) [bare hook %.2f s]\n", engine_startup,
        engine_startup / bare_startup, bare_startup);
    std::fflush(stdout);
    // Debian's LibreOffice announces older table sizes.
    ::setenv("UVAK_LOK_ANY_LAYOUT", "1", 1);
    allow_every_language();
    auto office = Office::init("/usr/lib/libreoffice/program", "file://" + (dir / "profil-0").string());
    if (!office) {
        std::fprintf(stderr, "engine_tiles: %s\n", office.error().message.c_str());
        return 1;
    }
    for (std::size_t d = 0; d < samples.size(); ++d) {
        std::string options = "Language=fr-FR";
        if (d == 0)
            options += ",59,34,76,1,,0,false,true";
        auto doc = office->load("file://" + samples[d].path, options);
        if (!doc) {
            std::fprintf(stderr, "engine_tiles: %s\n", doc.error().message.c_str());
            return 1;
        }
        // Rendered as the engine renders it: same settings, same view language.
        doc->initialize_for_rendering(
            R"({".uno:Author":{"type":"string","value":"UvakOffice"},".uno:HideWhitespace":{"type":"boolean","value":"false"},)"
            R"(".uno:SpellOnline":{"type":"boolean","value":"true"}})");
        doc->set_view_language("fr-FR");
        for (int s = 0; s < 2; ++s) {
            int px = sizes[s].pixels, twips = px * 15;
            (void)doc->paint(px, px, 0, 0, twips, twips);
            auto start = Clock::now();
            for (int r = 0; r < sizes[s].rounds; ++r)
                (void)doc->paint(px, px, 0, 0, twips, twips);
            double paint_time = seconds_since(start) / sizes[s].rounds;
            double limit = paint_time + pipe_time[s];
            std::printf("engine_tile_%d_%s: %.2f ms (ratio %.2f, goal ≤ 1.2) [paint %.2f ms + pipe %.2f ms]\n", px,
                samples[d].document, engine_time[d][s] * 1e3, engine_time[d][s] / limit, paint_time * 1e3,
                pipe_time[s] * 1e3);
        }
    }
    std::fflush(stdout);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    _exit(0); // LibreOffice is never shut down
}
