// The text codec against the machine's own limits, measured in the same run:
// - read_file of a 50 MiB UTF-8 file against reading it into memory and validating it once;
// - the peak resident memory of that read against the file size;
// - write_file of the same text against `dd conv=fsync` of the same bytes;
// - the save of a 1 GiB file edited a little, from the file and its changes, against `dd conv=fsync` of
//   the same file, both with the file's pages cached as the reading that opened it left them.
#include "base/utf8.hh"
#include "bench/bench_support.hh"
#include "editor/backend/platform/peak_memory.hh"
#include "editor/backend/textio/changed.hh"
#include "editor/backend/textio/read.hh"
#include "editor/backend/textio/write.hh"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using uvak::bench::best_of;
using uvak::bench::millis;
using uvak::bench::print;

constexpr std::size_t file_size = 50u << 20;

std::string read_and_validate(const std::string& path)
{
    std::string bytes = uvak::bench::read_whole(path);
    if (!uvak::base::is_valid_utf8(bytes))
        std::abort();
    return bytes;
}

// Peak resident memory of a child that runs `work` from a small process image.
std::uint64_t peak_memory_of(const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    return uvak::platform::peak_rss_bytes(usage);
}

// UTF-16 code units of the UTF-8 file, and its digest.
std::pair<std::uint64_t, std::string> units_and_digest(const std::string& path)
{
    const std::string bytes = uvak::bench::read_whole(path);
    std::uint64_t units = 0;
    for (unsigned char b : bytes)
        units += std::uint64_t((b & 0xC0) != 0x80) + std::uint64_t(b >= 0xF0);
    return {units, uvak::textio::digest_hex(bytes)};
}

void save_from_changes_of_a_gibibyte(const std::string& dir)
{
    const std::string large = dir + "/large.txt", copied = dir + "/large-dd.txt";
    uvak::bench::make_text_file(large, std::size_t(1) << 30);
    auto [units, digest] = units_and_digest(large); // the reading that opened it
    const std::string dd = "dd if='" + large + "' of='" + copied + "' bs=4M conv=fsync status=none";
    std::vector<double> save_runs, dd_runs;
    for (int i = 0; i < 3; ++i) {
        dd_runs.push_back(millis([&] {
            if (std::system(dd.c_str()) != 0)
                std::abort();
        }));
        fs::remove(copied);
        // One character typed in the middle.
        std::vector<uvak::textio::Section> changes = {
            {units / 2, false, ""}, {0, true, "x"}, {units - units / 2, false, ""}};
        uvak::textio::Digest written;
        save_runs.push_back(millis([&] {
            auto file = uvak::textio::open_regular(large);
            if (!file)
                std::abort();
            uvak::textio::ChangedFile text(std::move(file).value(), digest, std::move(changes));
            if (!uvak::textio::write_file(large, text, "UTF-8", false, uvak::textio::Eol::Lf, &written))
                std::abort();
        }));
        units += 1;
        digest = written.hex();
    }
    const double save_ms = *std::min_element(save_runs.begin(), save_runs.end());
    const double dd_ms = *std::min_element(dd_runs.begin(), dd_runs.end());
    print("textio write_changes 1 GiB", save_ms, "ms", save_ms / dd_ms, 2);
}

} // namespace

int main()
{
    const std::string dir = uvak::bench::temp_dir("uvak-textio-bench");
    const std::string source = dir + "/source.txt";
    uvak::bench::make_text_file(source, file_size);

    // Memory first, while this process still holds nothing large that a child would inherit.
    const std::uint64_t idle = peak_memory_of([] {});
    const std::uint64_t peak = peak_memory_of([&] {
        auto opened = uvak::textio::read_file(source, {}, false);
        if (!opened)
            std::abort();
    });
    // What the read added to the resident memory of a process that held nothing large.
    const double added = double(peak > idle ? peak - idle : 0);
    print("textio read_file 50 MiB peak RSS", added / (1 << 20), "MiB", added / file_size, 3);

    read_and_validate(source); // warm the page cache
    const double floor_ms = best_of(5, [&] { read_and_validate(source); });
    std::string text;
    const double read_ms = best_of(5, [&] {
        auto opened = uvak::textio::read_file(source, {}, false);
        if (!opened)
            std::abort();
        text = std::move(opened).value().text;
    });
    print("textio read_file 50 MiB", read_ms, "ms", read_ms / floor_ms, 2);

    const std::string saved = dir + "/saved.txt", copied = dir + "/copied.txt";
    const std::string dd = "dd if='" + source + "' of='" + copied + "' bs=4M conv=fsync status=none";
    // Interleaved, best of five: the disk is shared with other work and its noise only ever adds.
    std::vector<double> write_runs, dd_runs;
    for (int i = 0; i < 5; ++i) {
        dd_runs.push_back(millis([&] {
            if (std::system(dd.c_str()) != 0)
                std::abort();
        }));
        write_runs.push_back(millis([&] {
            if (!uvak::textio::write_file(saved, text, "UTF-8", false, uvak::textio::Eol::Lf))
                std::abort();
        }));
    }
    const double write_ms = *std::min_element(write_runs.begin(), write_runs.end());
    const double dd_ms = *std::min_element(dd_runs.begin(), dd_runs.end());
    print("textio write_file 50 MiB", write_ms, "ms", write_ms / dd_ms, 1.3);

    save_from_changes_of_a_gibibyte(dir);

    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
