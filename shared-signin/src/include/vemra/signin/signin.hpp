#pragma once
// One shared sign-in operation: its context, its failures, the shared
// sign-out and the log line.

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "vemra/signin/net.hpp"
#include "vemra/signin/vault.hpp"

namespace vemra::signin {

// What the caller tells the library about its build: the platform's web
// origin (https, no trailing slash) and the credential entry's service name,
// the same in every app of the maker that shares the sign-in.
struct SigninSettings {
    std::string web_origin;
    std::string credential_service;
};

struct SigninContext {
    CredentialTarget credential;
    std::filesystem::path dir;
    std::chrono::nanoseconds lock_timeout;
    Client client;
};

// One operation's context: credential_target(settings.credential_service), the
// sign-in directory the caller computed just before (signin_dir()), the lock
// time-out of 3 seconds and a new signin_client(settings.web_origin).
SigninContext make_signin_context(const SigninSettings& settings, std::filesystem::path dir);

struct SigninFail {
    enum class Kind { Busy, Refused, NoVault, Other };
    Kind kind;
    std::string text;  // the fixed text of Other ("bad-token", "unavailable", ...)

    static SigninFail busy() { return {Kind::Busy, {}}; }
    static SigninFail refused() { return {Kind::Refused, {}}; }
    static SigninFail no_vault() { return {Kind::NoVault, {}}; }
    static SigninFail other(std::string text) { return {Kind::Other, std::move(text)}; }

    // "busy", "refused", "no-vault" or the text of Other.
    std::string word() const;
    bool operator==(const SigninFail&) const = default;
};

// Under the device lock: logout everywhere when a valid record was stored
// (outcome ignored), delete the entry, advance the sign-out marker. Success
// tells whether a valid record existed; fails with Busy or NoVault, or with
// Other "io" when something other than a regular file stands in
// the marker's place (the entry is deleted by then).
std::expected<bool, SigninFail> sign_out_shared(const SigninContext& context);

// Writes "[vemra-signin] " + message + "\n" to standard error as one write.
void log_line(std::string_view message);

}  // namespace vemra::signin
