// Opening a 50 MiB windows-1252 file with detection (read_file without a label: UTF-8 check,
// legacy guess on a bounded sample, decoding) against the detector's own program reading the
// whole file followed by iconv converting it, in the same run; and the share of the detection
// in our read. Times are CPU time (ours: this thread; theirs: the child processes), so that
// other work on the machine weighs on neither side.
#include "editor/backend/textio/legacy_guess.hh"
#include "editor/backend/textio/read.hh"
#include "editor/backend/textio/whatwg/encoding.hh"

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

double thread_cpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double children_cpu()
{
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    auto seconds = [](const timeval& v) {
        return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) / 1e6;
    };
    return seconds(r.ru_utime) + seconds(r.ru_stime);
}

double best_of(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        double start = thread_cpu();
        work();
        best = std::min(best, thread_cpu() - start);
    }
    return best;
}

// Runs a program with its output thrown away; false when it failed.
bool run(const char* program, const char* arg1, const char* arg2, const char* arg3, const char* arg4,
    const std::string& file)
{
    pid_t pid = fork();
    if (pid == 0) {
        std::FILE* null = std::freopen("/dev/null", "w", stdout);
        (void)null;
        if (arg1)
            execlp(program, program, arg1, arg2, arg3, arg4, file.c_str(), static_cast<char*>(nullptr));
        else
            execlp(program, program, file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// French prose in windows-1252: accented words on most lines, as in a real letter or report.
std::string french_file(std::size_t size)
{
    const char* lines[] = {
        "Les \xE9l\xE8ves \xE9taient tr\xE8s contents de l'\xE9t\xE9 pass\xE9 \xE0 la mer, dit-il.\n",
        "Le rapport annuel pr\xE9sente les r\xE9sultats du troisi\xE8me trimestre.\n",
        "Where the figures are plain, the text stays in ASCII for a while.\n",
        "O\xF9 \xEAtes-vous all\xE9s ? D\xE9j\xE0, \xE7"
        "a commen\xE7"
        "ait \xE0 \xEAtre long.\n",
        "Le ma\xEEtre d'h\xF4tel a pr\xE9par\xE9 une cr\xE8me br\xFBl\xE9"
        "e pour No\xEBl (co\xFBt : 12 \x80).\n",
    };
    std::string s;
    s.reserve(size);
    for (std::size_t i = 0; s.size() < size; ++i)
        s += lines[i % 5];
    s.resize(size);
    return s;
}

} // namespace

int main()
{
    namespace fs = std::filesystem;
    constexpr std::size_t size = 50u << 20;
    fs::path dir = fs::temp_directory_path() / ("uvak-legacy-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "lettre.txt").string();
    const std::string bytes = french_file(size);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    std::string encoding;
    double read = best_of(3, [&] {
        auto opened = uvak::textio::read_file(path, std::nullopt, true);
        if (opened)
            encoding = opened.value().encoding;
    });
    double detection = best_of(3, [&] { uvak::textio::guess_legacy(bytes); });

    double before = children_cpu();
    bool ok = run("uchardet", nullptr, nullptr, nullptr, nullptr, path) &&
        run("iconv", "-f", "WINDOWS-1252", "-t", "UTF-8", path);
    double baseline = children_cpu() - before;
    fs::remove_all(dir);

    std::printf("legacy read_text 50 MiB windows-1252 (detected %s): %.0f ms (ratio %.3f, goal ≤ 0.10) "
                "[uchardet + iconv %.0f ms%s]\n",
        encoding.c_str(), read * 1e3, read / baseline, baseline * 1e3, ok ? "" : ", FAILED");
    std::printf(
        "legacy detection share of read_text: %.0f ms (ratio %.3f, goal ≤ 0.10)\n", detection * 1e3, detection / read);
    return 0;
}
