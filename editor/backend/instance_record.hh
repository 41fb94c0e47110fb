// The single-instance record: "instance.json" in the per-user directory names the loopback port of
// the running editor and the secret a client presents first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.hh"

namespace uvak::instance {

struct Endpoint {
    std::uint16_t port = 0;
    std::string token;
    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

std::filesystem::path record_path(const std::filesystem::path& user_dir);

// Compact JSON: {"port":N,"token":"..."}.
std::string endpoint_json(const Endpoint& endpoint);
std::optional<Endpoint> parse_endpoint(std::string_view text);
std::optional<Endpoint> read_endpoint(const std::filesystem::path& record);

// 64 lowercase hexadecimal digits: four keyed SipHash-1-3 digests of the process id and the clock,
// keyed from the system's random source. Nothing when that source cannot be read (errno tells why).
std::optional<std::string> make_token();

// Replaces the record atomically, readable by its owner only: a start reading it meanwhile finds the
// old record or the new one, never part of one.
base::Failure write_record(const std::filesystem::path& user_dir, const Endpoint& endpoint);

// Removes the record when it still names `port`.
void remove_record(const std::filesystem::path& user_dir, std::uint16_t port);

} // namespace uvak::instance
