// The office LibreOfficeKit hands out once loaded: opening documents, its options and its own
// callbacks (progress, passwords). A function absent from its table makes its operation do nothing
// and return its default.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <LibreOfficeKit/LibreOfficeKit.h>

#include "engine/lok_boundary.hh"
#include "engine/lok_document.hh"
#include "engine/lok_loader.hh"
#include "engine/result.hh"

namespace uvak::engine {

class Office {
public:
    // Loads LibreOffice and checks its office table.
    static Result<Office> init(const std::string& program_dir, const std::optional<std::string>& user_profile);

    Office(Office&& other) noexcept;
    Office& operator=(Office&& other) noexcept;
    Office(const Office&) = delete;
    Office& operator=(const Office&) = delete;
    // Closes the library; LibreOffice itself is never shut down.
    ~Office();

    // Opens a document and checks its table.
    Result<Document> load(std::string_view url, std::string_view options);
    std::optional<std::string> last_error();
    std::optional<std::string> version_info();
    void register_callback(Callback callback);
    void set_optional_features(unsigned long long features);
    // Answers a password request for `url`; a null password abandons the load. Callable from a
    // callback while a load is in progress.
    void set_document_password(std::string_view url, const std::optional<std::string>& password);

    const std::string& library() const { return loaded_.library; }

private:
    explicit Office(Loaded loaded) : loaded_(std::move(loaded)) {}
    template <class F> F* fn(F* LibreOfficeKitClass::*member) const;

    Loaded loaded_;
    std::unique_ptr<Callback> handler_;
};

} // namespace uvak::engine
