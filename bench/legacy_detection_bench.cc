// The legacy guess against the detector alone and against the two detectors Debian ships for Python
// (python3-chardet, python3-charset-normalizer), on the same samples of real translated text: the
// corpus bench/legacy_corpus.py makes from this machine's translated manual pages and message
// catalogues, per language and legacy encoding, cut to 1 KiB and 10 KiB. An answer is right when its
// decoding gives the sample's text exactly. Prints the table, the share right per length for each, and
// the cells where the guess is behind a peer. The corpus and the peers' answers are kept in the build
// folder; the Python detectors are installed with apt-get when missing.
#include "editor/backend/textio/decode.hh"
#include "editor/backend/textio/legacy_guess.hh"
#include "editor/backend/textio/records.hh"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using uvak::textio::Codec;

std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A Python detector's name for an encoding, as the editor would take it; none for names it lacks.
std::optional<Codec> codec_of_peer(std::string name)
{
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    static const std::map<std::string, std::string> names = {{"macroman", "macintosh"}, {"mac_roman", "macintosh"},
        {"maccyrillic", "x-mac-cyrillic"}, {"mac_cyrillic", "x-mac-cyrillic"}, {"cp932", "Shift_JIS"},
        {"euc_jis_2004", "EUC-JP"}, {"cp949", "EUC-KR"}, {"big5hkscs", "Big5"}, {"latin_1", "ISO-8859-1"},
        {"tis-620", "windows-874"}, {"ascii", "-"}, {"utf-8", "-"}, {"-", "-"}};
    if (auto known = names.find(name); known != names.end())
        name = known->second;
    else
        for (char& c : name)
            c = c == '_' ? '-' : c;
    if (name == "-")
        return std::nullopt;
    return Codec::parse(name);
}

bool right(const std::optional<Codec>& codec, const std::string& bytes, const std::string& truth)
{
    if (!codec)
        return false;
    const auto decoded = uvak::textio::decode_with(*codec, bytes);
    return !decoded.lossy && decoded.text == truth;
}

struct Tally {
    int samples = 0;
    int right[4] = {};
};

} // namespace

int main()
{
    const fs::path corpus = fs::path(UVAK_BUILD_DIR) / "legacy-corpus";
    const fs::path peers = fs::path(UVAK_BUILD_DIR) / "legacy-peers.tsv";
    const std::string scripts = UVAK_SOURCE_DIR "/bench/";
    if (std::system("/usr/bin/python3 -c 'import chardet, charset_normalizer' 2>/dev/null") != 0 &&
        std::system(
            "apt-get install -y --no-install-recommends python3-chardet python3-charset-normalizer >/dev/null") != 0) {
        std::fprintf(stderr, "legacy detection: python3-chardet and python3-charset-normalizer are missing\n");
        return 0;
    }
    if (!fs::exists(corpus / "fr") &&
        std::system(("/usr/bin/python3 " + scripts + "legacy_corpus.py '" + corpus.string() + "'").c_str()) != 0)
        return 1;
    if (!fs::exists(peers) &&
        std::system(("/usr/bin/python3 " + scripts + "legacy_peers.py '" + corpus.string() + "' > '" + peers.string() +
            ".part' && mv '" + peers.string() + ".part' '" + peers.string() + "'")
                        .c_str()) != 0)
        return 1;
    std::map<std::string, std::pair<std::string, std::string>> answers;
    {
        std::ifstream in(peers);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string path, first, second;
            std::getline(fields, path, '\t');
            std::getline(fields, first, '\t');
            std::getline(fields, second, '\t');
            answers[path] = {first, second};
        }
    }

    // (length, language, encoding) → tally of: ours, the detector alone, chardet, charset-normalizer.
    std::map<std::string, Tally> cells;
    std::map<std::string, Tally> overall;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        if (entry.path().extension() != ".bin")
            continue;
        const fs::path folder = entry.path().parent_path();
        const std::string length = folder.filename().string();
        const std::string encoding = folder.parent_path().filename().string();
        const std::string language = folder.parent_path().parent_path().filename().string();
        const std::string bytes = slurp(entry.path());
        const std::string truth = slurp(fs::path(entry.path()).replace_extension(".txt"));
        const auto& [first, second] = answers[entry.path().string()];
        const bool verdicts[4] = {
            right(Codec::of(uvak::textio::guess_legacy(bytes)), bytes, truth),
            right(Codec::of(uvak::textio::detector_guess(bytes)), bytes, truth),
            right(codec_of_peer(first), bytes, truth),
            right(codec_of_peer(second), bytes, truth),
        };
        for (Tally* tally : {&cells[length + "\t" + language + "\t" + encoding], &overall[length]}) {
            ++tally->samples;
            for (int i = 0; i < 4; ++i)
                tally->right[i] += verdicts[i];
        }
    }
    const auto percent = [](const Tally& t, int i) { return t.samples ? 100.0 * t.right[i] / t.samples : 0.0; };
    std::printf("legacy detection, %% right: length language encoding samples | ours detector chardet normalizer\n");
    int behind = 0;
    for (const auto& [key, tally] : cells) {
        const bool is_behind = tally.right[0] < std::max({tally.right[1], tally.right[2], tally.right[3]});
        behind += is_behind;
        std::printf("  %s\t%d | %5.1f %5.1f %5.1f %5.1f%s\n", key.c_str(), tally.samples, percent(tally, 0),
            percent(tally, 1), percent(tally, 2), percent(tally, 3), is_behind ? "  BEHIND" : "");
    }
    for (const auto& [length, tally] : overall)
        std::printf("legacy detection right at %s bytes, %d samples: ours %.1f %% (goal ≥ 97), detector alone %.1f %%, "
                    "chardet %.1f %%, charset-normalizer %.1f %%\n",
            length.c_str(), tally.samples, percent(tally, 0), percent(tally, 1), percent(tally, 2), percent(tally, 3));
    std::printf("legacy detection cells behind a peer: %d of %zu (goal 0)\n", behind, cells.size());
    return 0;
}
