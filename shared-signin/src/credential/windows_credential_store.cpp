// The credential store on Windows: a generic credential of the Credential
// Manager. The maker's other apps find the shared record by this exact form:
// TargetName account + "." + service, UserName the account, the secret as
// UTF-16LE without a terminator, persisted for the enterprise.

#ifdef _WIN32

// windows.h first: wincred.h needs its types.
#include <windows.h>

#include <wincred.h>

#include <string>
#include <vector>

#include "../common/win32_text.hpp"
#include "vemra/signin/credential_store.hpp"

namespace vemra::signin::credential {

namespace {

// The most UTF-16 code units a secret may hold (2,560 bytes of blob).
constexpr std::size_t kMaxSecretUnits = 1280;
constexpr wchar_t kComment[] = L"vemra-signin credential layer 1.0";

// Holds both names already converted to UTF-16. The target, together with the generic type, is the
// key for all three operations; the user name is only written along with the secret and plays no
// part in finding it.
class WindowsEntry final : public Entry {
  public:
    WindowsEntry(std::wstring target, std::wstring user)
        : target_(std::move(target)), user_(std::move(user)) {}

    Outcome<void> set_secret(std::string_view secret) override {
        std::wstring wide;
        if (!win32::to_wide(secret, wide)) {
            return std::unexpected(Error::failure("the secret is not valid UTF-8"));
        }
        // The limit counts UTF-16 units, not characters or UTF-8 bytes: a character outside the
        // Basic Multilingual Plane takes two units, so 640 of them fill it.
        if (wide.size() > kMaxSecretUnits) {
            SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
            return std::unexpected(
                Error::failure("the secret is too long for the Credential Manager: " +
                               std::to_string(wide.size()) + " UTF-16 units, at most " +
                               std::to_string(kMaxSecretUnits)));
        }
        // Each unit is split low byte first, which fixes the stored byte order: the euro sign,
        // 0x20AC, becomes the bytes AC 20. get_secret joins them in the same order, so the two
        // loops must change together.
        std::vector<BYTE> blob(wide.size() * 2);
        for (std::size_t i = 0; i < wide.size(); ++i) {
            auto unit = static_cast<unsigned>(wide[i]);
            blob[2 * i] = static_cast<BYTE>(unit & 0xFF);
            blob[2 * i + 1] = static_cast<BYTE>((unit >> 8) & 0xFF);
        }
        SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));

        CREDENTIALW credential{};
        credential.Flags = 0;
        credential.Type = CRED_TYPE_GENERIC;
        // The structure only borrows these pointers, so the names, the blob and the comment must
        // outlive the CredWriteW call.
        credential.TargetName = target_.data();
        credential.Comment = const_cast<wchar_t*>(kComment);
        credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
        credential.CredentialBlob = blob.empty() ? nullptr : blob.data();
        credential.Persist = CRED_PERSIST_ENTERPRISE;
        credential.AttributeCount = 0;
        credential.Attributes = nullptr;
        credential.TargetAlias = nullptr;
        credential.UserName = user_.data();
        BOOL ok = CredWriteW(&credential, 0);
        // The error code is taken before the wipe and the message lookup, since a later API call
        // could overwrite it.
        DWORD code = ok ? 0 : GetLastError();
        if (!blob.empty()) {
            SecureZeroMemory(blob.data(), blob.size());
        }
        if (!ok) {
            return std::unexpected(Error::failure(win32::system_message(code)));
        }
        return {};
    }

    Outcome<std::string> get_secret() override {
        PCREDENTIALW credential = nullptr;
        if (!CredReadW(target_.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
            DWORD code = GetLastError();
            // Only this code means that the entry is absent; every other one is a failure, so a
            // caller does not mistake an unreadable store for an empty one.
            if (code == ERROR_NOT_FOUND) {
                return std::unexpected(Error::no_entry());
            }
            return std::unexpected(Error::failure(win32::system_message(code)));
        }
        DWORD size = credential->CredentialBlobSize;
        const BYTE* bytes = credential->CredentialBlob;
        // An odd size, say 3 bytes, cannot be divided into 16-bit units, and the loop below would
        // read through a null pointer if a size came without data. A size of 0 passes and gives an
        // empty secret, not a missing entry.
        if (size % 2 != 0 || (size > 0 && bytes == nullptr)) {
            CredFree(credential);
            return std::unexpected(Error::failure("the stored secret is not UTF-16"));
        }
        std::wstring wide(size / 2, L'\0');
        for (std::size_t i = 0; i < wide.size(); ++i) {
            wide[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        }
        // The blob lies inside the credential's own allocation, so it may be freed only after the
        // loop has copied the units out.
        CredFree(credential);
        std::string secret;
        // The strict conversion refuses an unpaired surrogate, so a blob of even size can still be
        // rejected here.
        bool ok = win32::to_utf8(wide, secret);
        SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
        if (!ok) {
            return std::unexpected(Error::failure("the stored secret is not UTF-16"));
        }
        return secret;
    }

    Outcome<void> delete_credential() override {
        if (!CredDeleteW(target_.c_str(), CRED_TYPE_GENERIC, 0)) {
            DWORD code = GetLastError();
            if (code == ERROR_NOT_FOUND) {
                return std::unexpected(Error::no_entry());
            }
            return std::unexpected(Error::failure(win32::system_message(code)));
        }
        return {};
    }

  private:
    std::wstring target_;
    std::wstring user_;
};

class WindowsStore final : public Store {
  public:
    // Builds the target from the account, a dot and the service, in that order: account "user"
    // with service "mail" gives "user.mail". Names that are not valid UTF-8 fail here, before any
    // credential call is made.
    Outcome<std::unique_ptr<Entry>> entry(std::string_view service,
                                          std::string_view account) override {
        std::wstring target;
        std::wstring user;
        std::string target_text = std::string(account) + "." + std::string(service);
        if (!win32::to_wide(target_text, target) || !win32::to_wide(account, user)) {
            return std::unexpected(Error::failure("the credential name is not valid UTF-8"));
        }
        return std::make_unique<WindowsEntry>(std::move(target), std::move(user));
    }
};

}  // namespace

// Each call makes a new object, which costs little because the store keeps no state or connection
// and inherits the empty warm_up.
std::shared_ptr<Store> platform_store() {
    return std::make_shared<WindowsStore>();
}

}  // namespace vemra::signin::credential

#endif  // _WIN32
