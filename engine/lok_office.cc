/*
 * Owns the loaded library and the LibreOfficeKit object, and opens documents through that object's
 * function table. init() must succeed before anything else can be called; load() then produces
 * Document objects that hold their own pointer and table. Because the destructor closes the
 * library without knowing about those documents, they should be destroyed before their Office. As
 * in Document, fn() looks up entries and a missing one leads to a default or an error.
 */
#include "engine/lok_office.hh"

#include <utility>

#include "engine/utf8.hh"

namespace uvak::engine {

Result<Office> Office::init(const std::string& program_dir, const std::optional<std::string>& user_profile)
{
    auto loaded = lok_init_2(program_dir, user_profile);
    if (!loaded)
        return std::move(loaded).error();
    // Ownership passes to the Office before the check, so a refused table needs no cleanup of its
    // own.
    Office office(std::move(loaded.value()));
    // A missing table counts as 0 bytes and so fails the size check.
    auto announced = office.loaded_.kit->pClass ? office.loaded_.kit->pClass->nSize : 0;
    if (auto error = check_class_size("LibreOfficeKitClass", announced, expected_office_class_size)) {
        return Error{std::move(error).text()}; // the office's destructor closes the library
    }
    return office;
}

// The source is left with an empty Loaded, whose null handle makes its unload() do nothing.
Office::Office(Office&& other) noexcept
    : loaded_(std::exchange(other.loaded_, Loaded{})), handler_(std::move(other.handler_))
{
}

Office& Office::operator=(Office&& other) noexcept
{
    if (this != &other) {
        // The current library is closed before its handle is overwritten, since no other copy of
        // the handle is kept here.
        unload(loaded_);
        loaded_ = std::exchange(other.loaded_, Loaded{});
        handler_ = std::move(other.handler_);
    }
    return *this;
}

Office::~Office()
{
    unload(loaded_);
}

template <class F> F* Office::fn(F* LibreOfficeKitClass::*member) const
{
    return loaded_.kit ? present(loaded_.kit->pClass, member) : nullptr;
}

Result<Document> Office::load(std::string_view url, std::string_view options)
{
    std::string c_url = cstr(url);
    std::string c_options = cstr(options);
    auto load_with_options = fn(&LibreOfficeKitClass::documentLoadWithOptions);
    if (!load_with_options)
        return Error{"fonction LibreOfficeKit absente : documentLoadWithOptions"};
    LibreOfficeKitDocument* raw = load_with_options(loaded_.kit, c_url.c_str(), c_options.c_str());
    if (raw == nullptr) {
        // A null document carries no reason, so the text is fetched separately from the office.
        if (auto message = last_error())
            return Error{*message};
        return Error{"erreur inconnue"};
    }
    // Wrapped before its table is checked, so that each return from here on releases it.
    Document doc(raw);
    auto announced = raw->pClass ? raw->pClass->nSize : 0;
    if (auto error = check_class_size("LibreOfficeKitDocumentClass", announced, expected_document_class_size)) {
        return Error{std::move(error).text()}; // the document's destructor destroys it
    }
    return doc;
}

std::optional<std::string> Office::last_error()
{
    auto get_error = fn(&LibreOfficeKitClass::getError);
    if (!get_error)
        return std::nullopt;
    char* raw = get_error(loaded_.kit);
    if (raw == nullptr)
        return std::nullopt;
    // Copied first, because freeError() invalidates the raw text. That function is used here
    // instead of take(), which would call free().
    std::string text = utf8_lossy(raw);
    if (auto free_error = fn(&LibreOfficeKitClass::freeError))
        free_error(raw);
    // An empty message counts as none, so load() reports its generic error instead of a blank one.
    if (text.empty())
        return std::nullopt;
    return text;
}

std::optional<std::string> Office::version_info()
{
    auto get_version = fn(&LibreOfficeKitClass::getVersionInfo);
    if (!get_version)
        return std::nullopt;
    return take(get_version(loaded_.kit));
}

void Office::register_callback(Callback callback)
{
    auto handler = std::make_unique<Callback>(std::move(callback));
    auto register_fn = fn(&LibreOfficeKitClass::registerCallback);
    if (!register_fn)
        return;
    register_fn(loaded_.kit, &trampoline, handler.get());
    handler_.swap(handler); // the previous handler is freed only now
}

void Office::set_optional_features(unsigned long long features)
{
    if (auto set = fn(&LibreOfficeKitClass::setOptionalFeatures))
        set(loaded_.kit, features);
}

void Office::set_document_password(std::string_view url, const std::optional<std::string>& password)
{
    auto set = fn(&LibreOfficeKitClass::setDocumentPassword);
    if (!set)
        return;
    std::string c_url = cstr(url);
    // An empty password still gives a valid pointer; only an absent one gives null.
    std::optional<std::string> c_password;
    if (password)
        c_password = cstr(*password);
    set(loaded_.kit, c_url.c_str(), c_password ? c_password->c_str() : nullptr);
}

} // namespace uvak::engine
