/*
 * Keeps the JSON record through which a later start finds the running editor, and makes the token
 * stored in it. Text and file go through the same check, endpoint_from, so parse_endpoint and
 * read_endpoint agree on what a valid record is. The token is only returned by make_token; the
 * caller puts it into an Endpoint and hands that to write_record. At the end remove_record reads
 * the file again before it deletes anything.
 */
#include "editor/backend/instance_record.hh"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/backend/platform/random_source.hh"
#include "editor/backend/siphash.hh"
#include "editor/backend/storage.hh"
#include "editor/backend/textio/atomic_write.hh"

namespace uvak::instance {

namespace {

std::optional<Endpoint> endpoint_from(const nlohmann::ordered_json& value)
{
    if (!value.is_object())
        return std::nullopt;
    auto port = value.find("port");
    auto token = value.find("token");
    if (port == value.end() || token == value.end() || !token->is_string())
        return std::nullopt;
    // Negative and fractional numbers are not unsigned and fail here. The range is checked before
    // the cast, which would turn 99999 into 34463.
    if (!port->is_number_unsigned() || port->get<std::uint64_t>() > 65535)
        return std::nullopt;
    return Endpoint{static_cast<std::uint16_t>(port->get<std::uint64_t>()), token->get<std::string>()};
}

void append_le(std::vector<std::uint8_t>& out, unsigned __int128 value, int bytes)
{
    // Lowest byte first: 0x0102 in 8 bytes gives 02 01 and six zeros. The count may not exceed 16,
    // the size of the value.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace

std::filesystem::path record_path(const std::filesystem::path& user_dir)
{
    return user_dir / "instance.json";
}

std::string endpoint_json(const Endpoint& endpoint)
{
    nlohmann::ordered_json value;
    value["port"] = endpoint.port;
    value["token"] = endpoint.token;
    return value.dump();
}

std::optional<Endpoint> parse_endpoint(std::string_view text)
{
    // Malformed text becomes a discarded value instead of an exception, and endpoint_from refuses
    // it as no object.
    return endpoint_from(nlohmann::ordered_json::parse(text, nullptr, false));
}

std::optional<Endpoint> read_endpoint(const std::filesystem::path& record)
{
    auto value = storage::read_json(record);
    return value ? endpoint_from(*value) : std::nullopt;
}

std::optional<std::string> make_token()
{
    std::uint8_t key_bytes[16];
    if (!platform::random_bytes(key_bytes, sizeof key_bytes))
        return std::nullopt;
    SipKey key;
    for (int i = 0; i < 8; ++i) {
        // Bytes 0 to 7 fill k0 and 8 to 15 fill k1, lowest first; OR-ing them in needs both halves
        // to start at zero.
        key.k0 |= std::uint64_t(key_bytes[i]) << (8 * i);
        key.k1 |= std::uint64_t(key_bytes[8 + i]) << (8 * i);
    }
    auto since_epoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // A clock set before 1970 counts as 0; a negative value would turn into a huge one.
    unsigned __int128 nanos = since_epoch > 0 ? static_cast<unsigned __int128>(since_epoch) : 0;
    const std::uint64_t pid = static_cast<std::uint64_t>(::getpid());

    std::string token;
    for (std::uint64_t i = 0; i < 4; ++i) {
        std::vector<std::uint8_t> message;
        // The index changes both message and key, so the four digests differ although process id
        // and time stay the same.
        append_le(message, pid ^ i, 8);
        append_le(message, nanos, 16);
        std::uint64_t digest = siphash13({key.k0 + i, key.k1}, message);
        // Sixteen digits and the terminator. Padding with zeros keeps the token at 64 digits even
        // when a digest is small.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
        token += hex;
    }
    return token;
}

base::Failure write_record(const std::filesystem::path& user_dir, const Endpoint& endpoint)
{
    const auto path = record_path(user_dir);
    auto failed = [&](const textio::SysError& why) { return base::Failure(path.string() + " : " + why.text()); };
    // The shared write words a folder in the file's place in its own way; the record has always
    // reported it as the system does.
    std::error_code ignored;
    // If the check itself fails it answers false, and the write below reports the trouble.
    if (std::filesystem::is_directory(path, ignored))
        return failed(textio::SysError::from_errno(EISDIR));
    if (auto failure = textio::write_atomic(path.string(), endpoint_json(endpoint), 0600))
        return failed(*failure);
    return base::Failure::none();
}

void remove_record(const std::filesystem::path& user_dir, std::uint16_t port)
{
    const auto record = record_path(user_dir);
    auto endpoint = read_endpoint(record);
    // Another editor may have written its own record since; a different port means that the file
    // is not ours to delete.
    if (!endpoint || endpoint->port != port)
        return;
    std::error_code ignored;
    std::filesystem::remove(record, ignored);
}

} // namespace uvak::instance
