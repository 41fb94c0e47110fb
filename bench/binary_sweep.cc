// Run by hand (`build/…/bench/binary_sweep [FOLDER…]`, the system's folders by default): every regular
// file whose first 8 KiB look binary is offered to the rule that opens UTF-16 of one script without a
// byte-order mark, and every other one to the rule that opens ISO-2022-JP escapes. Prints how many
// files each rule saw and took, naming those taken; the exit status is 1 when a binary file was taken.
#include "editor/backend/textio/detection.hh"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string head_of(const fs::path& path, std::size_t size)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(size, '\0');
    in.read(bytes.data(), std::streamsize(size));
    bytes.resize(std::size_t(in.gcount()));
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> roots(argv + 1, argv + argc);
    if (roots.empty())
        roots = {"/usr", "/etc", "/var", "/opt", "/boot"};
    std::size_t binary = 0, as_utf16 = 0, other = 0, as_iso_2022_jp = 0;
    for (const auto& root : roots) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
             it != end; it.increment(error)) {
            if (error || !it->is_regular_file(error) || it->is_symlink(error))
                continue;
            const std::uintmax_t size = it->file_size(error);
            if (error || size == 0)
                continue;
            std::string bytes = head_of(it->path(), 8192);
            const bool looks = uvak::textio::looks_binary(bytes);
            // The rules read no further than these bytes unless the start passes: the whole file then.
            bytes.resize(bytes.size() & ~std::size_t(1));
            if (looks) {
                ++binary;
                if (uvak::textio::utf16_of_one_script(bytes) && size <= (std::uintmax_t(256) << 20) &&
                    uvak::textio::utf16_of_one_script(head_of(it->path(), std::size_t(size)))) {
                    ++as_utf16;
                    std::printf("opens as UTF-16: %s\n", it->path().c_str());
                }
            } else if (size <= (std::uintmax_t(64) << 20)) {
                ++other;
                if (uvak::textio::looks_iso_2022_jp(head_of(it->path(), std::size_t(size)))) {
                    ++as_iso_2022_jp;
                    std::printf("opens as ISO-2022-JP: %s\n", it->path().c_str());
                }
            }
        }
    }
    std::printf("binary by their first 8 KiB: %zu files, opened as UTF-16 of one script: %zu\n", binary, as_utf16);
    std::printf("others: %zu files, opened as ISO-2022-JP: %zu\n", other, as_iso_2022_jp);
    return as_utf16 == 0 ? 0 : 1;
}
