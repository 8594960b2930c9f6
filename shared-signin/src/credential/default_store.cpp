/*
 * Creates the process-wide store on first use and hands out shared ownership, so a caller's store
 * stays alive after a replacement.
 */
#include <mutex>
#include <shared_mutex>

#include "vemra/signin/credential_store.hpp"

namespace vemra::signin::credential {

namespace {

std::shared_mutex& store_mutex() {
    static std::shared_mutex mutex;
    return mutex;
}

std::shared_ptr<Store>& store_slot() {
    static std::shared_ptr<Store> store;
    return store;
}

}  // namespace

std::shared_ptr<Store> default_store() {
    {
        std::shared_lock lock(store_mutex());
        if (auto store = store_slot()) {
            return store;
        }
    }
    std::unique_lock lock(store_mutex());
    // Checked again because another thread may have filled the slot between the release of the
    // shared lock and this one.
    if (!store_slot()) {
        store_slot() = platform_store();
    }
    return store_slot();
}

void set_default_store(std::shared_ptr<Store> store) {
    std::unique_lock lock(store_mutex());
    store_slot() = std::move(store);
}

}  // namespace vemra::signin::credential
