#include "vemra/signin/vault.hpp"

namespace vemra::signin {

CredentialTarget credential_target(std::string_view service) {
    return CredentialTarget{std::string(service), std::string(kCredentialAccount)};
}

void warm_up_credential_store() {
    if (auto store = credential::default_store()) {
        store->warm_up();
    }
}

std::expected<std::unique_ptr<credential::Entry>, std::string> open_entry(
    const CredentialTarget& target) {
    auto store = credential::default_store();
    if (!store) {
        return std::unexpected(std::string("no credential store"));
    }
    auto entry = store->entry(target.service, target.account);
    if (!entry) {
        return std::unexpected(std::move(entry.error().text));
    }
    return std::move(*entry);
}

std::expected<void, std::string> vault_put(const CredentialTarget& target,
                                           std::string_view secret) {
    auto entry = open_entry(target);
    if (!entry) {
        return std::unexpected(std::move(entry.error()));
    }
    auto stored = (*entry)->set_secret(secret);
    if (!stored) {
        return std::unexpected(std::move(stored.error().text));
    }
    return {};
}

std::expected<void, std::string> vault_delete(const CredentialTarget& target) {
    auto entry = open_entry(target);
    if (!entry) {
        return std::unexpected(std::move(entry.error()));
    }
    auto deleted = (*entry)->delete_credential();
    if (!deleted && !deleted.error().is_no_entry()) {
        return std::unexpected(std::move(deleted.error().text));
    }
    return {};
}

std::expected<std::optional<SharedRecord>, std::string> read_shared_record(
    const CredentialTarget& target) {
    auto entry = open_entry(target);
    if (!entry) {
        return std::unexpected(std::move(entry.error()));
    }
    auto secret = (*entry)->get_secret();
    if (!secret) {
        if (secret.error().is_no_entry()) {
            return std::optional<SharedRecord>();
        }
        return std::unexpected(std::move(secret.error().text));
    }
    // A damaged text is no record; the entry stays as it is.
    return parse_shared_record(*secret);
}

std::expected<void, std::string> write_shared_record(const CredentialTarget& target,
                                                     std::string_view user_id,
                                                     std::string_view refresh_token) {
    auto record = SharedRecord::make(user_id, refresh_token);
    if (!record) {
        return std::unexpected(std::string("not a valid record"));
    }
    return vault_put(target, record->to_json());
}

}  // namespace vemra::signin
