/*
 * Prepares a LibreOffice user profile and returns its directory as a URL. prepare_profile removes
 * an earlier crash folder, has registry_items turn the settings into a list of entries, and merges
 * them into the profile's registrymodifications.xcu through apply_items. Entries that are not in
 * the list stay as they were. A failure to write the settings is reported on stderr and does not
 * stop the preparation.
 */
#include "engine/profile.hh"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "base/failure.hh"
#include "base/fd_io.hh"
#include "base/unique_fd.hh"
#include "base/utf8.hh"
#include "engine/file_url.hh"

namespace uvak::engine {

namespace fs = std::filesystem;

// A registry without entries. It must contain the closing tag items_end, since apply_items inserts
// in front of it.
const std::string_view registry_skeleton =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "</oor:items>\n";

namespace {

constexpr std::string_view items_end = "</oor:items>";
constexpr std::string_view item_end = "</item>";

constexpr const char* french_locales[] = {"fr-CA", "fr-FR", "fr-BE", "fr-CH", "fr-LU", "fr-MC"};

constexpr const char* language_tool = "/org.openoffice.Office.Linguistic/GrammarChecking/LanguageTool";
constexpr const char* service_manager = "/org.openoffice.Office.Linguistic/ServiceManager";

// The filter name goes in unescaped between single quotes, so it must contain neither quotes nor
// XML special characters. The single quotes let the path sit inside the double-quoted attribute
// that apply_items builds.
std::string filter_path(std::string_view filter)
{
    return "/org.openoffice.TypeDetection.Filter/Filters/org.openoffice.TypeDetection.Filter:Filter['" +
        std::string(filter) + "']";
}

std::string os_error_text(const std::error_code& error)
{
    return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

// None for a missing file as well as for a failed read; apply_to_file treats both as an empty
// registry.
std::optional<std::string> read_text(const fs::path& file)
{
    base::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    base::ReadAll read = base::read_all(fd.get());
    if (read.error != 0)
        return std::nullopt;
    return std::move(read.bytes);
}

base::Failure write_text(const fs::path& file, std::string_view text)
{
    base::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd)
        return base::Failure(os_error_text(std::error_code(errno, std::generic_category())));
    if (const int written = base::write_all(fd.get(), text)) {
        // wrote_nothing is not a system error number, so it is reported as an input/output error.
        const int number = written == base::wrote_nothing ? EIO : written;
        return base::Failure(os_error_text(std::error_code(number, std::generic_category())));
    }
    // Closed by hand because some file systems report a delayed write error only here. release()
    // gives up ownership first, so the destructor does not close the descriptor again.
    if (::close(fd.release()) != 0)
        return base::Failure(os_error_text(std::error_code(errno, std::generic_category())));
    return base::Failure::none();
}

// Applies the items to the registry file under "{profile}/user"; the failure, if any, says why the
// settings could not be written.
base::Failure apply_to_file(const fs::path& profile, const std::vector<Item>& items)
{
    fs::path user = profile / "user";
    std::error_code error;
    fs::create_directories(user, error);
    if (error)
        return base::Failure(os_error_text(error));
    fs::path file = user / "registrymodifications.xcu";
    std::string before = read_text(file).value_or(std::string{});
    // Text that is not valid UTF-8 is dropped whole, and apply_items then starts from the
    // skeleton.
    if (!base::is_valid_utf8(before))
        before.clear();
    std::string after = apply_items(before, items);
    // With the same settings, a file that already ends with these entries in this order comes out
    // identical and is not rewritten.
    if (after == before)
        return base::Failure::none();
    return write_text(file, after);
}

} // namespace

// Each input character is escaped once, and the ampersands this adds are not read again: a&b
// becomes a&amp;b.
std::string xml_value(std::string_view text)
{
    std::string out = "<value>";
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(c);
        }
    }
    out += "</value>";
    return out;
}

std::vector<Item> registry_items(const std::string& doc_lang, const std::optional<std::string>& grammar_url)
{
    const bool grammar = grammar_url.has_value();
    // Without a grammar URL the value is none, which apply_items takes as an order to delete the
    // entry. Turning grammar checking off thus clears what an earlier run wrote.
    auto when_grammar = [&](std::string value) -> std::optional<std::string> {
        if (!grammar)
            return std::nullopt;
        return value;
    };
    // The language and the URL come from the settings and pass through xml_value; the literal
    // values are already XML. IsEnabled is written in both cases, so that the checker is
    // explicitly turned off when there is no URL.
    std::vector<Item> items = {
        {"ooName", "<value>UvakOffice</value>", "/org.openoffice.Setup/Product", false},
        {"ooVendor", "<value>Projet Evrane</value>", "/org.openoffice.Setup/Product", false},
        {"DefaultLocale", xml_value(doc_lang), "/org.openoffice.Office.Linguistic/General", false},
        // Without a dialog component LibreOffice imports CSV files with the options the engine passes.
        {"UIComponent", "<value></value>", filter_path("Text - txt - csv (StarCalc)"), false},
        {"IsEnabled", grammar ? "<value>true</value>" : "<value>false</value>", language_tool, false},
        {"BaseURL", grammar ? std::optional(xml_value(*grammar_url)) : std::nullopt, language_tool, false},
        {"SSLCertVerify", when_grammar("<value>false</value>"), language_tool, false},
        {"Locales", when_grammar("<value>fr fr-CA fr-FR fr-BE fr-CH fr-LU fr-MC</value>"),
            std::string(service_manager) + "/GrammarCheckers/org.openoffice.lingu.LanguageToolGrammarChecker", false},
    };
    // Six locales in two lists give twelve entries, and both lists name the same checker.
    for (const char* locale : french_locales) {
        for (const char* list : {"/GrammarCheckerList", "/LastFoundGrammarCheckers"}) {
            items.push_back(
                {locale, when_grammar("<value><it>org.openoffice.lingu.LanguageToolGrammarChecker</it></value>"),
                    std::string(service_manager) + list, true});
        }
    }
    // Here the two lists differ: for French, the spell checker list is emptied while MySpell stays
    // in the list of checkers last found. Without a grammar URL both entries are deleted.
    for (const char* locale : french_locales) {
        items.push_back(
            {locale, when_grammar("<value></value>"), std::string(service_manager) + "/SpellCheckerList", true});
        items.push_back({locale, when_grammar("<value><it>org.openoffice.lingu.MySpellSpellChecker</it></value>"),
            std::string(service_manager) + "/LastFoundSpellCheckers", true});
    }
    // With LibreOfficeKit active, a filter with an options dialog asks for its options on every load,
    // even one that gives them, and the dialog nobody answers abandons the load. Without it these
    // import with their default character set, as LibreOffice's own conversions do.
    for (const char* filter : {"Lotus", "DIF"})
        items.push_back({"UIComponent", "<value></value>", filter_path(filter), false});
    return items;
}

// Works on the text by plain search, without parsing XML: it recognises only entries written
// exactly as the prefix below, with the path first and the property name next. Each item is first
// removed, then written again at the end if it has a value.
std::string apply_items(std::string_view original, const std::vector<Item>& items)
{
    std::string text(original);
    // Covers an empty file and one cut short before its closing tag: the old content is discarded.
    if (text.find(items_end) == std::string::npos)
        text = std::string(registry_skeleton);
    for (const auto& item : items) {
        // Ends with the quote that closes the name, so a longer name starting the same way does
        // not match. Attributes after the name are left out, so an old entry is found whatever its
        // operation or type.
        std::string prefix = "<item oor:path=\"" + item.path + "\"><prop oor:name=\"" + item.name + "\"";
        // Repeats until no match is left, so duplicates of an entry go too.
        for (;;) {
            auto at = text.find(prefix);
            if (at == std::string::npos)
                break;
            auto end = text.find(item_end, at);
            if (end == std::string::npos)
                break;
            end += item_end.size();
            // The line break written after each entry is removed with it; otherwise every run
            // would leave one more blank line.
            if (end < text.size() && text[end] == '\n')
                ++end;
            text.erase(at, end - at);
        }
        if (item.value) {
            std::string entry = prefix + " oor:op=\"fuse\"" +
                (item.string_list ? " oor:type=\"oor:string-list\"" : "") + ">" + *item.value + "</prop></item>\n";
            // Inserting before the last closing tag keeps the entries inside the root element and
            // in the order of the list.
            auto last = text.rfind(items_end);
            text.insert(last == std::string::npos ? text.size() : last, entry);
        }
    }
    return text;
}

// settings.profile must hold a value, as it is dereferenced without a test.
std::string prepare_profile(const Settings& settings)
{
    const fs::path profile = *settings.profile;
    std::error_code ignored;
    // The error can be ignored here: apply_to_file creates the same path again with its user
    // folder and reports a failure.
    fs::create_directories(profile, ignored);

    fs::path crash = profile / "crash";
    // symlink_status looks at the entry itself, so even a dangling link is found; remove_all then
    // deletes the link and not its target.
    if (fs::exists(fs::symlink_status(crash, ignored))) {
        std::fputs("uvak-engine : rapport de plantage précédent retiré du profil\n", stderr);
        fs::remove_all(crash, ignored);
    }

    auto items = registry_items(settings.doc_lang, settings.grammar_url);
    if (auto error = apply_to_file(profile, items)) {
        std::fprintf(stderr, "uvak-engine : réglages non appliqués au profil : %s\n", error.text().c_str());
    }
    if (settings.grammar_url)
        std::fputs("uvak-engine : correction du français par UvakCorrect\n", stderr);

    return canonical_directory_url(*settings.profile);
}

} // namespace uvak::engine
