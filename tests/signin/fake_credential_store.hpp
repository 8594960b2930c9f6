#pragma once
// An in-memory credential store whose operations can be made to fail.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "vemra/signin/credential_store.hpp"

namespace signin_test {

namespace cred = vemra::signin::credential;

class FakeCredentialStore : public cred::Store,
                            public std::enable_shared_from_this<FakeCredentialStore> {
  public:
    bool fail_get = false;
    bool fail_set = false;
    bool fail_delete = false;
    int calls = 0;  // every operation on an entry
    std::map<std::pair<std::string, std::string>, std::string> secrets;

    // The secret of (service, account); nullptr when there is none.
    const std::string* secret(const std::string& service, const std::string& account) const {
        auto it = secrets.find({service, account});
        return it == secrets.end() ? nullptr : &it->second;
    }

    cred::Outcome<std::unique_ptr<cred::Entry>> entry(std::string_view service,
                                                      std::string_view account) override {
        return std::make_unique<FakeEntry>(
            shared_from_this(), std::make_pair(std::string(service), std::string(account)));
    }

  private:
    class FakeEntry : public cred::Entry {
      public:
        FakeEntry(std::shared_ptr<FakeCredentialStore> store,
                  std::pair<std::string, std::string> key)
            : store_(std::move(store)), key_(std::move(key)) {}

        cred::Outcome<void> set_secret(std::string_view secret) override {
            ++store_->calls;
            if (store_->fail_set) {
                return std::unexpected(cred::Error::failure("store refused"));
            }
            store_->secrets[key_] = std::string(secret);
            return {};
        }
        cred::Outcome<std::string> get_secret() override {
            ++store_->calls;
            if (store_->fail_get) {
                return std::unexpected(cred::Error::failure("store locked"));
            }
            auto it = store_->secrets.find(key_);
            if (it == store_->secrets.end()) {
                return std::unexpected(cred::Error::no_entry());
            }
            return it->second;
        }
        cred::Outcome<void> delete_credential() override {
            ++store_->calls;
            if (store_->fail_delete) {
                return std::unexpected(cred::Error::failure("delete refused"));
            }
            if (store_->secrets.erase(key_) == 0) {
                return std::unexpected(cred::Error::no_entry());
            }
            return {};
        }

      private:
        std::shared_ptr<FakeCredentialStore> store_;
        std::pair<std::string, std::string> key_;
    };
};

}  // namespace signin_test
