// The LibreOfficeKit binding against the fake library: loading, table sizes, absent functions,
// strings both ways, pixels and callbacks.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "engine/lok_boundary.hh"
#include "engine/lok_document.hh"
#include "engine/lok_loader.hh"
#include "engine/lok_office.hh"
#include "fake_lok.h"

#include <LibreOfficeKit/LibreOfficeKitEnums.h>

namespace uvak::engine {
namespace {

namespace fs = std::filesystem;

// Drives the Office and Document wrappers inside the test process, against a fake library
// symlinked into a temporary program directory. A test picks the fake's behaviour through
// environment variables, runs wrapper calls, then checks their results and the text the fake
// recorded. The variables must be set before the hook or load that reads them. The fixture clears
// the names in this array before and after its tests, so a variable set by a test belongs here or
// it leaks into the next one. The helpers office() and document() empty the record once set-up is
// done, which lets tests compare it exactly.
const char* const fake_variables[] = {
    "FAKE_LOK_OFFICE_SIZE",
    "FAKE_LOK_DOCUMENT_SIZE",
    "FAKE_LOK_REFUSE",
    "FAKE_LOK_ABSENT",
    "FAKE_LOK_VERSION",
    "FAKE_LOK_LOAD_ERROR",
    "FAKE_LOK_TILE_MODE",
    "FAKE_LOK_SAVE_FAILS",
    "FAKE_LOK_LOG",
    "FAKE_LOK_NOISE",
    "FAKE_LOK_OFFICE_CALLBACKS",
    "UVAK_LOK_ANY_LAYOUT",
};

// The symbol is looked up at run time since the library is opened by Office::init, not linked.
// Before the first load the lookup fails and the result is empty. The text is copied into a
// std::string, so later calls do not alter a result already taken.
std::string calls()
{
    auto fn = reinterpret_cast<const char* (*)()>(dlsym(RTLD_DEFAULT, "fake_lok_calls"));
    return fn ? fn() : "";
}

// A failed assertion here leaves this function but not the calling test, which goes on and fails
// on its own expectations.
void emit(int document, int type, const char* payload, bool other_thread)
{
    auto fn = reinterpret_cast<void (*)(int, int, const char*, int)>(dlsym(RTLD_DEFAULT, "fake_lok_emit"));
    ASSERT_NE(fn, nullptr);
    fn(document, type, payload, other_thread ? 1 : 0);
}

// Does nothing while the library is not loaded.
void reset_calls()
{
    if (auto fn = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "fake_lok_reset")))
        fn();
}

class Lok : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared here as well as in TearDown, because the first test would otherwise inherit
        // whatever the surrounding shell has exported.
        for (const char* name : fake_variables)
            unsetenv(name);
        // mkdtemp writes the final name into its argument, so this has to be a writable array
        // rather than a pointer to a literal.
        char pattern[] = "/tmp/uvak-lok-test-XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override
    {
        for (const char* name : fake_variables)
            unsetenv(name);
        // remove_all deletes a symlink itself and does not follow it, so the fake library outside
        // the directory stays in place.
        fs::remove_all(dir);
    }

    // A program directory holding the fake under `name`.
    std::string with_fake(const char* name = "libmergedlo.so")
    {
        auto link = fs::path(dir) / name;
        // symlink_status looks at the link and not at its target. The check lets a test call
        // office() twice, as PaintsStraightRgba does, where a second create_symlink would throw.
        if (!fs::exists(fs::symlink_status(link)))
            fs::create_symlink(FAKE_LOK_LIBRARY, link);
        return dir;
    }
    // The stream is a temporary, destroyed at the end of the statement, so the content is flushed
    // and the file closed before the caller goes on to Office::init.
    void with_file(const char* name, const std::string& content) { std::ofstream(fs::path(dir) / name) << content; }

    // Tests that change the office table or the hook must set their variables before calling this.
    // The check is EXPECT because ASSERT needs a function returning void. Resetting the record
    // drops the lines of start-up, the hook's included.
    Office office()
    {
        with_fake();
        auto office = Office::init(dir, std::nullopt);
        EXPECT_TRUE(office.ok()) << office.error().message;
        reset_calls();
        return std::move(office.value());
    }

    // Callers declare the office before the document, so the document is destroyed first when the
    // test's locals go out of scope.
    Document document(Office& office)
    {
        auto doc = office.load("file:///tmp/a.odt", "Language=fr-FR");
        EXPECT_TRUE(doc.ok()) << doc.error().message;
        reset_calls();
        return std::move(doc.value());
    }

    std::string dir;
};

TEST_F(Lok, FindsTheLibrary)
{
    {
        // The three steps share one directory and build on each other: empty, then a file that
        // cannot be opened, then that file plus a working library.
        auto office = Office::init(dir, std::nullopt);
        ASSERT_FALSE(office.ok());
        EXPECT_EQ(office.error().message, "aucune bibliothèque LibreOffice trouvée");
    }
    with_file("libsofficeapp.so", "not a library");
    {
        auto office = Office::init(dir, std::nullopt);
        ASSERT_FALSE(office.ok());
        // The words after the path come from the system's loader and vary, so only the start of
        // the message is compared.
        EXPECT_EQ(office.error().message.rfind(dir + "/libsofficeapp.so: ", 0), 0u) << office.error().message;
    }
    // A first candidate that fails to open gives way to the second.
    with_fake("libmergedlo.so");
    auto office = Office::init(dir, std::nullopt);
    ASSERT_TRUE(office.ok()) << office.error().message;
    EXPECT_EQ(office->library(), dir + "/libmergedlo.so");
    // No profile URL was given, and the hook receives null for it rather than an empty string.
    EXPECT_NE(calls().find("hook '" + dir + "' null\n"), std::string::npos) << calls();
}

TEST_F(Lok, PrefersTheApplicationLibrary)
{
    with_fake("libsofficeapp.so");
    // Both candidates exist but this one is no library, so the checks below show that
    // libsofficeapp.so is chosen even with the other name present.
    with_file("libmergedlo.so", "never opened");
    auto office = Office::init(dir, std::string("file:///tmp/profil/"));
    ASSERT_TRUE(office.ok()) << office.error().message;
    EXPECT_EQ(office->library(), dir + "/libsofficeapp.so");
    EXPECT_NE(calls().find("hook '" + dir + "' 'file:///tmp/profil/'"), std::string::npos) << calls();
}

TEST_F(Lok, RefusesALibraryWithoutHook)
{
    // The maths library opens without trouble but exports no hook, which takes the failure past
    // the opening step to the symbol lookup.
    fs::create_symlink(fs::path("/lib/x86_64-linux-gnu/libm.so.6"), fs::path(dir) / "libmergedlo.so");
    auto office = Office::init(dir, std::nullopt);
    ASSERT_FALSE(office.ok());
    EXPECT_EQ(office.error().message.rfind(dir + "/libmergedlo.so: libreofficekit_hook_2 introuvable: ", 0), 0u)
        << office.error().message;
}

TEST_F(Lok, ReportsARefusingHook)
{
    with_fake();
    setenv("FAKE_LOK_REFUSE", "1", 1);
    auto office = Office::init(dir, std::nullopt);
    ASSERT_FALSE(office.ok());
    EXPECT_EQ(office.error().message, dir + "/libmergedlo.so: initialisation de LibreOfficeKit refusée");
}

TEST_F(Lok, ChecksTheOfficeTableSize)
{
    with_fake();
    // 224 is one 8-byte pointer more than the expected 216: a table that has grown is refused, not
    // just one that is too short.
    setenv("FAKE_LOK_OFFICE_SIZE", "224", 1);
    auto refused = Office::init(dir, std::nullopt);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message,
        "LibreOfficeKit incompatible (LibreOfficeKitClass : 224 octets annoncés, 216 attendus pour LibreOffice "
        "26.8)");
    setenv("UVAK_LOK_ANY_LAYOUT", "", 1); // present, even empty
    auto accepted = Office::init(dir, std::nullopt);
    EXPECT_TRUE(accepted.ok());
}

TEST_F(Lok, ChecksEachDocumentTableSize)
{
    // The office starts with the default sizes and is accepted. The document size is announced by
    // each load, so it is changed between calls and the same office first refuses a document, then
    // accepts one.
    Office o = office();
    setenv("FAKE_LOK_DOCUMENT_SIZE", "640", 1);
    auto refused = o.load("file:///tmp/a.odt", "");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message,
        "LibreOfficeKit incompatible (LibreOfficeKitDocumentClass : 640 octets annoncés, 632 attendus pour "
        "LibreOffice 26.8)");
    EXPECT_NE(calls().find("destroy\n"), std::string::npos) << "a refused document is destroyed";
    setenv("UVAK_LOK_ANY_LAYOUT", "1", 1);
    EXPECT_TRUE(o.load("file:///tmp/a.odt", "").ok());
}

TEST_F(Lok, LoadFailures)
{
    Office o = office();
    setenv("FAKE_LOK_LOAD_ERROR", "Unsupported URL <file:///x>: \"type detection failed\"", 1);
    auto failed = o.load("file:///x", "");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "Unsupported URL <file:///x>: \"type detection failed\"");
    // The text returned by getError belongs to the library and has to be given back through
    // freeError once copied.
    EXPECT_NE(calls().find("freeError"), std::string::npos);

    // A null error text and an empty one lead to the same fallback message, so a failure does not
    // reach the user with nothing to read.
    for (const char* none : {"-", ""}) {
        setenv("FAKE_LOK_LOAD_ERROR", none, 1);
        auto unknown = o.load("file:///x", "");
        ASSERT_FALSE(unknown.ok());
        EXPECT_EQ(unknown.error().message, "erreur inconnue");
    }
}

TEST_F(Lok, LoadWithoutTheFunction)
{
    setenv("FAKE_LOK_ABSENT", "documentLoadWithOptions", 1);
    Office o = office();
    auto failed = o.load("file:///x", "");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "fonction LibreOfficeKit absente : documentLoadWithOptions");
}

TEST_F(Lok, StringsLoseTheirNulCharacters)
{
    // The explicit lengths matter: built from the literal alone, a string_view would stop at the
    // first NUL and hold just "a". With 6 bytes the three letters survive and the three NULs are
    // dropped.
    EXPECT_EQ(cstr(std::string_view("a\0b\0\0c", 6)), "abc");
    EXPECT_EQ(cstr(std::string_view("\0", 1)), "");
    Office o = office();
    auto doc = o.load(std::string_view("file:///tmp/r\0apport.odt", 24), std::string_view("Language=fr\0-FR", 15));
    ASSERT_TRUE(doc.ok());
    EXPECT_NE(calls().find("documentLoadWithOptions 'file:///tmp/rapport.odt' 'Language=fr-FR'"), std::string::npos)
        << calls();
}

TEST_F(Lok, OfficeCalls)
{
    setenv("FAKE_LOK_VERSION", R"({"ProductVersion": "26.8"})", 1);
    Office o = office();
    EXPECT_EQ(o.version_info(), R"({"ProductVersion": "26.8"})");
    // The office is already running, so a changed answer shows that version_info asks the library
    // again instead of keeping the first text. A null from the library becomes std::nullopt.
    setenv("FAKE_LOK_VERSION", "-", 1);
    EXPECT_EQ(o.version_info(), std::nullopt);
    EXPECT_EQ(o.last_error(), std::nullopt);
    o.set_optional_features(7);
    o.set_document_password("file:///tmp/a.odt", std::string("secret"));
    // A missing password reaches the library as null, which the record tells apart from an empty
    // string in quotes.
    o.set_document_password("file:///tmp/a.odt", std::nullopt);
    EXPECT_EQ(calls(),
        "setOptionalFeatures 7\n"
        "setDocumentPassword 'file:///tmp/a.odt' 'secret'\n"
        "setDocumentPassword 'file:///tmp/a.odt' null\n");
}

TEST_F(Lok, AbsentOfficeFunctionsAreSkipped)
{
    setenv("FAKE_LOK_ABSENT", "getVersionInfo,getError,setOptionalFeatures,setDocumentPassword,registerCallback", 1);
    Office o = office();
    EXPECT_EQ(o.version_info(), std::nullopt);
    EXPECT_EQ(o.last_error(), std::nullopt);
    o.set_optional_features(7);
    o.set_document_password("file:///a", std::nullopt);
    o.register_callback([](int, const std::string&) {});
    EXPECT_EQ(calls(), "");
}

// A table announcing fewer bytes than the header describes lacks the functions beyond that size.
TEST_F(Lok, TableSizeBoundsTheFunctions)
{
    setenv("UVAK_LOK_ANY_LAYOUT", "1", 1);
    setenv("FAKE_LOK_OFFICE_SIZE", "40", 1); // nSize, destroy, documentLoad, getError, documentLoadWithOptions
    Office o = office();
    setenv("FAKE_LOK_DOCUMENT_SIZE", "40", 1); // nSize, destroy, saveAs, getDocumentType, getParts
    auto doc = o.load("file:///tmp/a.odt", "");
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    EXPECT_EQ(o.version_info(), std::nullopt);
    // getParts fills bytes 32 to 40, the last slot inside the announced size, so the fake's 3
    // comes back. getPart and setPart lie beyond it: setting part 2 is skipped and part() gives
    // its default 0.
    EXPECT_EQ(doc->parts(), 3);
    doc->set_part(2);
    EXPECT_EQ(doc->part(), 0);
    EXPECT_EQ(calls().find("setPart"), std::string::npos);
}

TEST_F(Lok, AbsentDocumentFunctionsGiveTheirDefaults)
{
    setenv("FAKE_LOK_ABSENT",
        "saveAs,getDocumentType,getParts,getPartPageRectangles,getPart,setPart,getPartName,setPartMode,paintTile,"
        "getTileMode,getDocumentSize,initializeForRendering,registerCallback,postKeyEvent,postMouseEvent,"
        "postUnoCommand,setTextSelection,getTextSelection,paste,resetSelection,getCommandValues,setClientZoom,"
        "setClientVisibleArea,getView,getPartHash,paintPartTile,postWindow,postWindowKeyEvent,"
        "postWindowMouseEvent,setViewLanguage,postWindowExtTextInputEvent,paintWindowDPI,getSelectionType",
        1);
    Office o = office();
    Document doc = document(o);
    // Without a paint function the buffer still has its full size, filled with transparent black:
    // 2 x 3 pixels x 4 bytes = 24. The window below gives 2 x 2 x 4 = 16.
    EXPECT_EQ(doc.paint(2, 3, 0, 0, 100, 100), Bytes(24, 0));
    EXPECT_EQ(doc.paint_part(1, 2, 3, 0, 0, 100, 100), Bytes(24, 0));
    auto window = doc.paint_window(1, 0, 0, 2, 2, 1.0);
    EXPECT_EQ(window.pixels, Bytes(16, 0));
    doc.uno(".uno:Bold", std::nullopt, false);
    EXPECT_EQ(doc.command_values(".uno:Fonts"), std::nullopt);
    EXPECT_EQ(doc.text_selection("text/plain"), std::nullopt);
    EXPECT_EQ(doc.page_rectangles(), std::nullopt);
    EXPECT_EQ(doc.part_hash(0), "");
    EXPECT_EQ(doc.part_name(0), "");
    doc.post_text(0, "a");
    doc.post_window_text(3, 0, "a");
    EXPECT_FALSE(doc.paste("text/plain", "abc"));
    // Saving reports the missing function as a failure, unlike the setters here that are skipped
    // silently; a silent skip would pass for a written file.
    EXPECT_EQ(doc.save_as("file:///tmp/b.odt", std::nullopt, std::nullopt),
        base::Failure("fonction LibreOfficeKit absente : saveAs"));
    doc.set_view_language("fr-FR");
    doc.initialize_for_rendering("{}");
    doc.register_callback([](int, const std::string&) {});
    EXPECT_EQ(doc.document_type(), std::nullopt);
    EXPECT_EQ(doc.parts(), 1);
    EXPECT_EQ(doc.part(), 0);
    doc.set_part(1);
    doc.set_part_mode(1);
    EXPECT_EQ(doc.document_size().width, 0);
    EXPECT_EQ(doc.document_size().height, 0);
    doc.post_key(0, 65, 0);
    doc.post_mouse(0, 1, 1, 1, 1, 0);
    doc.set_text_selection(0, 1, 1);
    doc.reset_selection();
    doc.set_client_zoom(256, 256, 3840, 3840);
    doc.set_client_visible_area(0, 0, 100, 100);
    doc.post_window(3, 0);
    doc.post_window_key(3, 0, 65, 0);
    doc.post_window_mouse(3, 0, 1, 1, 1, 1, 0);
    EXPECT_EQ(doc.selection_type(), 0);
    // An empty record shows that none of the calls above reached the fake. The destroy line comes
    // later, when doc leaves scope.
    EXPECT_EQ(calls(), "");
}

TEST_F(Lok, DocumentCalls)
{
    Office o = office();
    Document doc = document(o);
    EXPECT_EQ(doc.document_type(), LOK_DOCTYPE_TEXT);
    EXPECT_EQ(doc.parts(), 3);
    doc.set_part(2);
    EXPECT_EQ(doc.part(), 2);
    EXPECT_EQ(doc.part_name(0), "Partie 1");
    EXPECT_EQ(doc.part_hash(1), "hash1");
    EXPECT_EQ(doc.page_rectangles(), "0, 0, 11906, 16838");
    EXPECT_EQ(doc.document_size().width, 11906);
    EXPECT_EQ(doc.text_selection("text/plain;charset=utf-8"), "texte choisi");
    EXPECT_EQ(doc.command_values(".uno:CharFontName"), R"({"commandName":".uno:CharFontName"})");
    EXPECT_EQ(doc.selection_type(), LOK_SELTYPE_TEXT);
    EXPECT_TRUE(doc.paste("text/plain", std::string_view("a\0b", 3)));
    EXPECT_FALSE(doc.paste("text/plain", ""));
    // Drops what the queries above may have recorded, so the exact comparison at the end covers
    // just the calls that follow.
    reset_calls();
    doc.uno(".uno:Bold", std::nullopt, true);
    doc.uno(".uno:Save", std::string(R"({"a":1})"), false);
    // The library's setViewLanguage needs a view number first. The wrapper gets it from getView,
    // which gives 5 in the fake, hence "setViewLanguage 5" in the record.
    doc.set_view_language("fr-CA");
    doc.post_text(2, "é");
    doc.post_window(7, 0);
    EXPECT_EQ(doc.save_as("file:///tmp/b.docx", std::string("docx"), std::nullopt), base::Failure::none());
    // Set after the first save has succeeded: the fake reads it when saveAs runs, so the same
    // document shows both outcomes.
    setenv("FAKE_LOK_SAVE_FAILS", "1", 1);
    EXPECT_EQ(doc.save_as("file:///tmp/c.odt", std::nullopt, std::string("TakeOwnership")),
        base::Failure("échec de l'enregistrement vers file:///tmp/c.odt"));
    EXPECT_EQ(calls(),
        "postUnoCommand '.uno:Bold' null true\n"
        "postUnoCommand '.uno:Save' '{\"a\":1}' false\n"
        "setViewLanguage 5 'fr-CA'\n"
        "postWindowExtTextInputEvent 0 2 'é'\n"
        "postWindow 7 0 null\n"
        "saveAs 'file:///tmp/b.docx' 'docx' null\n"
        "saveAs 'file:///tmp/c.odt' null 'TakeOwnership'\n");
}

TEST_F(Lok, ViewLanguageWithoutGetView)
{
    setenv("FAKE_LOK_ABSENT", "getView", 1);
    Office o = office();
    Document doc = document(o);
    // With no getView to ask, the wrapper falls back on view 0 and still makes the call.
    doc.set_view_language("fr-FR");
    EXPECT_EQ(calls(), "setViewLanguage 0 'fr-FR'\n");
}

// The fake paints opaque (10, 20, 30), premultiplied (64, 0, 0, 128), transparent, and
// (200, 0, 0, 100) in turn, in the byte order of its tile mode.
TEST_F(Lok, PaintsStraightRgba)
{
    // Undoing the premultiplication takes c * 255 / a. For (64, 0, 0, 128) that is 127.5, rounded
    // to 128. For (200, 0, 0, 100) it is 510, capped at 255. A transparent pixel has no alpha to
    // divide by and stays zero.
    const Bytes expected = {10, 20, 30, 255, 128, 0, 0, 128, 0, 0, 0, 0, 255, 0, 0, 100};
    // Mode 1 delivers blue first and mode 0 red first; both must come out as the same RGBA bytes.
    // The second round's office() also clears the lines left by the first.
    for (const char* mode : {"1", "0"}) {
        setenv("FAKE_LOK_TILE_MODE", mode, 1);
        Office o = office();
        Document doc = document(o);
        EXPECT_EQ(doc.paint(2, 2, 0, 0, 3840, 3840), expected) << "tile mode " << mode;
        EXPECT_EQ(doc.paint_part(1, 4, 1, 10, 20, 30, 40), expected) << "tile mode " << mode;
        EXPECT_EQ(calls(), "paintTile 2 2 0 0 3840 3840\npaintPartTile 1 4 1 10 20 30 40\n");
    }
}

TEST_F(Lok, WithoutTileModeBgraIsAssumed)
{
    setenv("FAKE_LOK_ABSENT", "getTileMode", 1);
    Office o = office();
    Document doc = document(o);
    // The fake still paints blue first, so the raw pixel is 30, 20, 10, 255. Getting 10, 20, 30
    // shows that the swap was made.
    EXPECT_EQ(doc.paint(1, 1, 0, 0, 10, 10), (Bytes{10, 20, 30, 255}));
}

TEST_F(Lok, PaintBufferSizes)
{
    Office o = office();
    Document doc = document(o);
    // Zero and negative dimensions give an empty buffer, where a negative product converted to an
    // unsigned size would ask for an enormous one.
    EXPECT_TRUE(doc.paint(0, 16, 0, 0, 10, 10).empty());
    EXPECT_TRUE(doc.paint(-1, 16, 0, 0, 10, 10).empty());
    EXPECT_TRUE(doc.paint_part(0, 16, -5, 0, 0, 10, 10).empty());
    EXPECT_EQ(doc.paint(3, 5, 0, 0, 10, 10).size(), 60u);
}

TEST_F(Lok, PaintsWindowsAtScale)
{
    Office o = office();
    Document doc = document(o);
    auto twice = doc.paint_window(4, 10, 11, 301, 2, 2.0);
    EXPECT_EQ(twice.px_w, 602);
    EXPECT_EQ(twice.px_h, 4);
    EXPECT_EQ(twice.pixels.size(), 602u * 4 * 4);
    // Position and size are both scaled and rounded: 3 and 5 become 4.5 and 7.5, then 5 and 8 in
    // the record. Truncation would give 4 and 7. The scale itself is passed on unrounded.
    auto half = doc.paint_window(4, 3, 5, 301, 1, 1.5);
    EXPECT_EQ(half.px_w, 452); // 451.5 rounds away from zero
    EXPECT_EQ(half.px_h, 2);   // 1.5 too
    EXPECT_EQ(calls(), "paintWindowDPI 4 20 22 602 4 2\npaintWindowDPI 4 5 8 452 2 1.5\n");
}

TEST(Rounding, HalvesAwayFromZeroAndSaturates)
{
    // Converting a double outside the range of int32 is undefined in C++, so 3e9 has to be clamped
    // before the cast. The lowest value is written as a subtraction because 2147483648 does not
    // fit an int literal.
    struct Case {
        double in;
        std::int32_t out;
    } cases[] = {
        {0.5, 1}, {-0.5, -1}, {1.49, 1}, {451.5, 452}, {-451.5, -452}, {3e9, 2147483647}, {-3e9, -2147483647 - 1}};
    for (auto c : cases)
        EXPECT_EQ(round_saturated(c.in), c.out) << c.in;
}

TEST_F(Lok, CallbacksReachTheHandlerFromAnyThread)
{
    Office o = office();
    Document doc = document(o);
    std::mutex lock;
    std::vector<std::pair<int, std::string>> seen;
    std::atomic<bool> other_thread = false;
    auto main_thread = std::this_thread::get_id();
    doc.register_callback([&](int type, const std::string& payload) {
        // The handler runs on whichever thread the library calls from, so the shared vector is
        // guarded.
        std::lock_guard guard(lock);
        seen.emplace_back(type, payload);
        if (std::this_thread::get_id() != main_thread)
            other_thread = true;
    });
    emit(1, 0, "0, 0, 100, 100", false);
    // A null payload reaches the handler as an empty string.
    emit(1, 8, nullptr, true);
    // The valid é passes through. The lone FF and the C3 with no continuation byte are each
    // replaced by U+FFFD, which is EF BF BD in UTF-8, so handlers receive valid text.
    emit(1, 2, "caf\xC3\xA9 \xFF\xC3 fin", true);
    // Read without the lock, which is sound because emit joins its thread before returning.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::pair<int, std::string>{0, "0, 0, 100, 100"}));
    EXPECT_EQ(seen[1], (std::pair<int, std::string>{8, ""}));
    EXPECT_EQ(seen[2], (std::pair<int, std::string>{2, "café \xEF\xBF\xBD\xEF\xBF\xBD fin"}));
    EXPECT_TRUE(other_thread);

    std::vector<std::string> office_seen;
    o.register_callback([&](int, const std::string& payload) { office_seen.push_back(payload); });
    emit(0, 20, "file:///tmp/a.odt", false);
    EXPECT_EQ(office_seen, std::vector<std::string>{"file:///tmp/a.odt"});
}

TEST_F(Lok, HandlersAreFreedWhenReplacedOrDropped)
{
    Office o = office();
    // The shared pointers act as probes: a handler that captured one holds a reference, so
    // use_count tells whether that handler still exists. Two means this local plus a single stored
    // copy.
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    {
        Document doc = document(o);
        doc.register_callback([first](int, const std::string&) {});
        EXPECT_EQ(first.use_count(), 2);
        doc.register_callback([second](int, const std::string&) {});
        EXPECT_EQ(first.use_count(), 1);
        EXPECT_EQ(second.use_count(), 2);
    }
    // Destroying the document released its last handler, leaving the local as the sole owner.
    EXPECT_EQ(second.use_count(), 1);
    EXPECT_EQ(calls(), "registerCallback document\nregisterCallback document\ndestroy\n");
}

TEST(LokDeath, AFailingHandlerEndsTheProcess)
{
    // The threadsafe style runs the test binary again for the child process instead of continuing
    // after a plain fork, which is unreliable once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The library hands back an opaque pointer with each callback, and trampoline turns it into
    // this Callback. An exception cannot travel through C frames, so the process must end, with
    // the exception's text on standard error.
    Callback failing = [](int, const std::string&) { throw std::runtime_error("boom"); };
    EXPECT_DEATH(trampoline(0, "x", &failing), "boom");
}

TEST(ClassSize, Messages)
{
    // This test does not use the Lok fixture, so it clears the variable that would switch the
    // check off.
    unsetenv("UVAK_LOK_ANY_LAYOUT");
    EXPECT_EQ(check_class_size("LibreOfficeKitClass", 216, 216), base::Failure::none());
    EXPECT_EQ(check_class_size("LibreOfficeKitDocumentClass", 536, 632),
        base::Failure("LibreOfficeKit incompatible (LibreOfficeKitDocumentClass : 536 octets annoncés, 632 attendus "
                      "pour LibreOffice 26.8)"));
}

} // namespace
} // namespace uvak::engine
