#pragma once
// The credential-store access layer: entries by service name and account,
// each holding one secret text. On Linux the Secret Service (libsecret), on
// Windows the Credential Manager's generic credentials.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace vemra::signin::credential {

struct Error {
    enum class Kind { NoEntry, Failure };
    Kind kind;
    std::string text;  // the layer's own message; never holds the secret

    static Error no_entry() { return {Kind::NoEntry, "no matching entry in the credential store"}; }
    static Error failure(std::string text) { return {Kind::Failure, std::move(text)}; }
    bool is_no_entry() const { return kind == Kind::NoEntry; }
};

template <class T>
using Outcome = std::expected<T, Error>;

class Entry {
  public:
    virtual ~Entry() = default;
    // Creates the entry or replaces the whole of its secret.
    virtual Outcome<void> set_secret(std::string_view secret) = 0;
    // The secret text; Error::Kind::NoEntry when there is no entry.
    virtual Outcome<std::string> get_secret() = 0;
    // Removes the entry; Error::Kind::NoEntry when there is none.
    virtual Outcome<void> delete_credential() = 0;
};

class Store {
  public:
    virtual ~Store() = default;
    // A handle on the entry of (service, account); touches nothing in the store.
    virtual Outcome<std::unique_ptr<Entry>> entry(std::string_view service,
                                                  std::string_view account) = 0;
    // Starts making the store's connection in the background, so that the
    // first entry call finds it ready; returns at once and reads or changes
    // no entry. A store without a connection of its own does nothing.
    virtual void warm_up() {}
};

// The operating system's store (Secret Service on Linux, Credential Manager on
// Windows).
std::shared_ptr<Store> platform_store();

// The process-wide default store, read under a shared lock; the platform store
// unless another was set.
std::shared_ptr<Store> default_store();

// Replaces the default store (tests inject their own; nullptr restores the
// platform store).
void set_default_store(std::shared_ptr<Store> store);

}  // namespace vemra::signin::credential
