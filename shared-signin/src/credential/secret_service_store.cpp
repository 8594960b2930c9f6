// The credential store on Linux: the freedesktop Secret Service through
// libsecret. One item per (service, account), found by those two attributes;
// storing replaces the item's secret.

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "../common/unicode.hpp"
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

class SecretServiceEntry final : public Entry {
  public:
    SecretServiceEntry(std::string service, std::string account)
        : service_(std::move(service)), account_(std::move(account)) {}

    Outcome<void> set_secret(std::string_view secret) override {
        if (auto missing = session_bus_missing()) {
            return std::unexpected(Error::failure(*missing));
        }
        std::string label = account_ + "." + service_;
        SecretValue* value =
            secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
        GError* error = nullptr;
        gboolean ok = secret_password_store_binary_sync(
            schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error, "service",
            service_.c_str(), "account", account_.c_str(), nullptr);
        secret_value_unref(value);
        if (!ok) {
            return std::unexpected(from_gerror(error, "store failed"));
        }
        return {};
    }

    Outcome<std::string> get_secret() override {
        if (auto missing = session_bus_missing()) {
            return std::unexpected(Error::failure(*missing));
        }
        GError* error = nullptr;
        SecretValue* value = secret_password_lookup_binary_sync(
            schema(), nullptr, &error, "service", service_.c_str(), "account", account_.c_str(),
            nullptr);
        if (error != nullptr) {
            if (value != nullptr) {
                secret_value_unref(value);
            }
            return std::unexpected(from_gerror(error, "lookup failed"));
        }
        if (value == nullptr) {
            return std::unexpected(Error::no_entry());
        }
        gsize length = 0;
        const gchar* data = secret_value_get(value, &length);
        std::string secret(data != nullptr ? data : "", data != nullptr ? length : 0);
        secret_value_unref(value);
        // A zero byte is valid UTF-8 (g_utf8_validate would refuse it): such a
        // text is a damaged record, not a store failure.
        if (!detail::is_utf8(secret)) {
            return std::unexpected(
                Error::failure("Secret Service: the stored secret is not UTF-8"));
        }
        return secret;
    }

    Outcome<void> delete_credential() override {
        if (auto missing = session_bus_missing()) {
            return std::unexpected(Error::failure(*missing));
        }
        GError* error = nullptr;
        gboolean removed =
            secret_password_clear_sync(schema(), nullptr, &error, "service", service_.c_str(),
                                       "account", account_.c_str(), nullptr);
        if (error != nullptr) {
            return std::unexpected(from_gerror(error, "delete failed"));
        }
        if (!removed) {
            return std::unexpected(Error::no_entry());
        }
        return {};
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
};

}  // namespace

std::shared_ptr<Store> platform_store() {
    return std::make_shared<SecretServiceStore>();
}

}  // namespace vemra::signin::credential
