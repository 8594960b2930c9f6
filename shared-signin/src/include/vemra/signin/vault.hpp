#pragma once
// The credential entry that carries the shared record: account "shared" under
// the credential service name of the build.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vemra/signin/credential_store.hpp"
#include "vemra/signin/record.hpp"

namespace vemra::signin {

inline constexpr std::string_view kCredentialAccount = "shared";

struct CredentialTarget {
    std::string service;
    std::string account;
};

// The given credential service name and the account "shared".
CredentialTarget credential_target(std::string_view service);

// Starts connecting the default store in the background (its warm_up), so
// that the first read of the record does not wait for the connection.
void warm_up_credential_store();

// A handle on the entry through the default store; touches nothing in it.
std::expected<std::unique_ptr<credential::Entry>, std::string> open_entry(
    const CredentialTarget& target);

// Stores the text as the entry's secret (creating or replacing it).
std::expected<void, std::string> vault_put(const CredentialTarget& target, std::string_view secret);

// Removes the entry; success also when there was none.
std::expected<void, std::string> vault_delete(const CredentialTarget& target);

// A valid record; nothing for no entry or a damaged one (the entry is left as
// it is); or the store's failure text.
std::expected<std::optional<SharedRecord>, std::string> read_shared_record(
    const CredentialTarget& target);

// Stores a new record (SharedRecord::make) as the entry's secret; fails when
// the user id or the refresh token is not valid, or with the store's failure
// text.
std::expected<void, std::string> write_shared_record(const CredentialTarget& target,
                                                     std::string_view user_id,
                                                     std::string_view refresh_token);

}  // namespace vemra::signin
