// The credential store on Linux: the freedesktop Secret Service through
// libsecret. One item per (service, account), found by those two attributes;
// storing replaces the item's secret.
//
// Every call ends within kCallLimit: a daemon that does not answer, or an
// unlock prompt that nobody answers, is a store failure. A locked item or
// collection is a store failure too, never "no entry": nothing here asks to
// unlock.

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "utf8/utf8.hpp"
#include "vemra/signin/credential_store.hpp"

namespace vemra::signin::credential {

namespace {

const SecretSchema* schema() {
    static const SecretSchema kSchema = [] {
        SecretSchema s{};
        s.name = "io.vemra.signin.Credential";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &kSchema;
}

// Without a session bus address, GDBus would fall back to autolaunching a bus
// (dbus-launch), which can hang or leave a stray daemon behind. The address is
// taken only from DBUS_SESSION_BUS_ADDRESS or the user bus socket at
// $XDG_RUNTIME_DIR/bus, the two places GDBus looks before autolaunch.
std::optional<std::string> session_bus_missing() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        return std::nullopt;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0') {
        std::string socket = std::string(runtime) + "/bus";
        struct stat st {};
        if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            return std::nullopt;
        }
    }
    return std::string("Secret Service unavailable: no D-Bus session bus");
}

Error from_gerror(GError* error, const char* what) {
    std::string text = std::string("Secret Service: ") + what;
    if (error != nullptr) {
        if (error->message != nullptr) {
            text += ": ";
            text += error->message;
        }
        g_error_free(error);
    }
    return Error::failure(std::move(text));
}

constexpr std::chrono::seconds kCallLimit{5};

// The store's warm-up, once one has started: entry calls wait for it to end
// rather than make a second connection of their own.
std::mutex g_warm_mutex;
std::shared_future<void> g_warmed;

void await_warm_up() {
    std::shared_future<void> warmed;
    {
        std::lock_guard lock(g_warm_mutex);
        warmed = g_warmed;
    }
    if (warmed.valid()) {
        warmed.wait();
    }
}

using Service =
    std::unique_ptr<SecretService, decltype([](SecretService* ss) { g_object_unref(ss); })>;

// The service with an open session; libsecret makes it once per process and
// hands the same one to every later caller.
Outcome<Service> connect(GCancellable* cancellable) {
    GError* error = nullptr;
    SecretService* ss = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
    if (ss == nullptr) {
        return std::unexpected(from_gerror(error, "not reachable"));
    }
    return Service(ss);
}

// Connects and runs `call` on a thread of its own, and waits for it at most
// kCallLimit; without a session bus nothing is started. On time-out the call
// is cancelled and left to end by itself (it owns copies of everything it
// uses), and the caller gets a failure.
template <class T>
Outcome<T> bounded(std::function<Outcome<T>(SecretService*, GCancellable*)> call) {
    if (auto missing = session_bus_missing()) {
        return std::unexpected(Error::failure(*missing));
    }
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<Outcome<T>> result;
        GCancellable* cancellable = g_cancellable_new();
        ~Shared() { g_object_unref(cancellable); }
    };
    auto shared = std::make_shared<Shared>();
    try {
        std::thread([shared, call = std::move(call)] {
            await_warm_up();  // within the bound
            auto ss = connect(shared->cancellable);
            Outcome<T> result =
                ss ? call(ss->get(), shared->cancellable) : std::unexpected(std::move(ss.error()));
            std::lock_guard lock(shared->mutex);
            shared->result.emplace(std::move(result));
            shared->done.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        return std::unexpected(Error::failure(std::string("Secret Service: ") + e.what()));
    }
    std::unique_lock lock(shared->mutex);
    if (!shared->done.wait_for(lock, kCallLimit, [&] { return shared->result.has_value(); })) {
        g_cancellable_cancel(shared->cancellable);
        return std::unexpected(Error::failure("Secret Service: no answer within 5 seconds"));
    }
    return std::move(*shared->result);
}

using ItemList =
    std::unique_ptr<GList, decltype([](GList* list) { g_list_free_full(list, g_object_unref); })>;

// The items of (service, account), secrets loaded for the unlocked ones;
// nothing is unlocked.
Outcome<ItemList> find_items(SecretService* ss, const std::string& service,
                             const std::string& account, SecretSearchFlags flags,
                             GCancellable* cancellable) {
    GError* error = nullptr;
    GHashTable* attributes = secret_attributes_build(schema(), "service", service.c_str(),
                                                     "account", account.c_str(), nullptr);
    GList* items = secret_service_search_sync(ss, schema(), attributes, flags, cancellable, &error);
    g_hash_table_unref(attributes);
    if (error != nullptr) {
        g_list_free_full(items, g_object_unref);
        return std::unexpected(from_gerror(error, "lookup failed"));
    }
    return ItemList(items);
}

bool any_locked(const ItemList& items) {
    for (GList* at = items.get(); at != nullptr; at = at->next) {
        if (secret_item_get_locked(SECRET_ITEM(at->data))) {
            return true;
        }
    }
    return false;
}

Error locked() {
    return Error::failure("Secret Service: the entry is locked");
}

using Value = std::unique_ptr<SecretValue, decltype([](SecretValue* v) { secret_value_unref(v); })>;

Value text_value(const std::string& secret) {
    return Value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
}

// An entry that exists, whoever made it (another app of the maker may have
// stored it under another schema name), gets the new secret in place, so that
// a reader sees the old or the new one and never two entries; any duplicate
// is removed.
Outcome<void> replace_secret(const ItemList& items, const std::string& secret,
                             GCancellable* cancellable) {
    if (any_locked(items)) {
        return std::unexpected(locked());
    }
    GError* error = nullptr;
    Value value = text_value(secret);
    if (!secret_item_set_secret_sync(SECRET_ITEM(items.get()->data), value.get(), cancellable,
                                     &error)) {
        return std::unexpected(from_gerror(error, "store failed"));
    }
    for (GList* at = items.get()->next; at != nullptr; at = at->next) {
        if (!secret_item_delete_sync(SECRET_ITEM(at->data), cancellable, &error)) {
            g_clear_error(&error);  // the new secret is stored all the same
        }
    }
    return {};
}

Outcome<void> store_secret(SecretService* ss, const std::string& service,
                           const std::string& account, const std::string& secret,
                           GCancellable* cancellable) {
    auto items = find_items(ss, service, account, SECRET_SEARCH_ALL, cancellable);
    if (!items) {
        return std::unexpected(std::move(items.error()));
    }
    if (*items) {
        return replace_secret(*items, secret, cancellable);
    }
    GError* error = nullptr;
    // Storing into a locked collection would ask to unlock it.
    SecretCollection* collection = secret_collection_for_alias_sync(
        ss, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &error);
    if (error != nullptr) {
        return std::unexpected(from_gerror(error, "store failed"));
    }
    if (collection != nullptr) {
        bool is_locked = secret_collection_get_locked(collection);
        g_object_unref(collection);
        if (is_locked) {
            return std::unexpected(Error::failure("Secret Service: the collection is locked"));
        }
    }
    std::string label = account + "." + service;
    Value value = text_value(secret);
    if (!secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                           value.get(), cancellable, &error, "service",
                                           service.c_str(), "account", account.c_str(), nullptr)) {
        return std::unexpected(from_gerror(error, "store failed"));
    }
    return {};
}

Outcome<std::string> lookup_secret(SecretService* ss, const std::string& service,
                                   const std::string& account, GCancellable* cancellable) {
    auto items = find_items(ss, service, account, SECRET_SEARCH_LOAD_SECRETS, cancellable);
    if (!items) {
        return std::unexpected(std::move(items.error()));
    }
    if (!*items) {
        return std::unexpected(Error::no_entry());
    }
    // Unlocked items come first; a locked one alone is not readable.
    SecretItem* item = SECRET_ITEM(items->get()->data);
    if (secret_item_get_locked(item)) {
        return std::unexpected(locked());
    }
    Value value(secret_item_get_secret(item));
    if (!value) {
        return std::unexpected(Error::failure("Secret Service: the secret was not loaded"));
    }
    gsize length = 0;
    const gchar* data = secret_value_get(value.get(), &length);
    std::string secret(data != nullptr ? data : "", data != nullptr ? length : 0);
    // A zero byte is valid UTF-8 (g_utf8_validate would refuse it): such a
    // text is a damaged record, not a store failure.
    if (!utf8::is_valid(secret)) {
        return std::unexpected(Error::failure("Secret Service: the stored secret is not UTF-8"));
    }
    return secret;
}

Outcome<void> delete_secret(SecretService* ss, const std::string& service,
                            const std::string& account, GCancellable* cancellable) {
    auto items = find_items(ss, service, account, SECRET_SEARCH_ALL, cancellable);
    if (!items) {
        return std::unexpected(std::move(items.error()));
    }
    if (!*items) {
        return std::unexpected(Error::no_entry());
    }
    if (any_locked(*items)) {
        return std::unexpected(locked());
    }
    for (GList* at = items->get(); at != nullptr; at = at->next) {
        GError* error = nullptr;
        if (!secret_item_delete_sync(SECRET_ITEM(at->data), cancellable, &error)) {
            return std::unexpected(from_gerror(error, "delete failed"));
        }
    }
    return {};
}

class SecretServiceEntry final : public Entry {
  public:
    SecretServiceEntry(std::string service, std::string account)
        : service_(std::move(service)), account_(std::move(account)) {}

    Outcome<void> set_secret(std::string_view secret) override {
        return bounded<void>([service = service_, account = account_, secret = std::string(secret)](
                                 SecretService* ss, GCancellable* cancellable) {
            return store_secret(ss, service, account, secret, cancellable);
        });
    }

    Outcome<std::string> get_secret() override {
        return bounded<std::string>(
            [service = service_, account = account_](SecretService* ss, GCancellable* cancellable) {
                return lookup_secret(ss, service, account, cancellable);
            });
    }

    Outcome<void> delete_credential() override {
        return bounded<void>(
            [service = service_, account = account_](SecretService* ss, GCancellable* cancellable) {
                return delete_secret(ss, service, account, cancellable);
            });
    }

  private:
    std::string service_;
    std::string account_;
};

class SecretServiceStore final : public Store {
  public:
    Outcome<std::unique_ptr<Entry>> entry(std::string_view service,
                                          std::string_view account) override {
        return std::make_unique<SecretServiceEntry>(std::string(service), std::string(account));
    }

    // libsecret keeps the first service proxy it makes, with its open
    // session, for the whole process: the bus connection and the session's
    // key exchange are then done before the first entry call needs them. The
    // thread is not waited for; against a service that never answers it just
    // ends late, while each entry call keeps its own bound.
    void warm_up() override {
        if (session_bus_missing()) {
            return;
        }
        auto done = std::make_shared<std::promise<void>>();
        {
            std::lock_guard lock(g_warm_mutex);
            if (g_warmed.valid()) {
                return;  // one warm-up per process
            }
            g_warmed = done->get_future().share();
        }
        try {
            std::thread([done] {
                (void)connect(nullptr);
                done->set_value();
            }).detach();
        } catch (const std::system_error&) {
            done->set_value();  // no warm-up: the first call connects by itself
        }
    }
};

}  // namespace

std::shared_ptr<Store> platform_store() {
    return std::make_shared<SecretServiceStore>();
}

}  // namespace vemra::signin::credential
