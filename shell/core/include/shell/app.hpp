#pragma once
// The application: windows by label, managed state, events to pages, exit.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "shell/context.hpp"
#include "shell/json.hpp"
#include "shell/result.hpp"
#include "shell/window.hpp"

namespace shell {

// Values registered by type, so that commands can ask for them.
class ManagedState {
public:
    // Registers `value` under its type; false (and nothing changes) when that
    // type is already managed.
    template <class T>
    bool manage(std::shared_ptr<T> value) {
        std::lock_guard lock(mutex_);
        return values_.emplace(std::type_index(typeid(T)), std::move(value)).second;
    }
    // The managed value of type T, or null.
    template <class T>
    std::shared_ptr<T> get() const {
        std::lock_guard lock(mutex_);
        auto it = values_.find(std::type_index(typeid(T)));
        return it == values_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

class AppBackend {
public:
    virtual ~AppBackend() = default;
    virtual const ApplicationContext& context() const = 0;
    virtual ManagedState& state() = 0;
    // An open window by label.
    virtual std::optional<Window> get_window(std::string_view label) = 0;
    // Builds a window; from another thread the build is carried to the event
    // loop and waited for. A label already in use is refused.
    virtual Result<Window> build_window(WindowBuilder builder) = 0;
    // Emits `event` with `payload` to every listening page (and to the
    // application's own listeners); `target` limits it to one window label.
    virtual Status emit(std::string_view event, const Json& payload,
                        std::optional<std::string_view> target) = 0;
    // Asks the event loop to close the windows and end the process with `code`;
    // fails when the request cannot be delivered.
    virtual Status request_exit(int code) = 0;
    // The clean-up the shell does before the process ends.
    virtual void cleanup_before_exit() = 0;
    // Application-level listener for emitted events.
    virtual void listen(std::string event, std::function<void(const Json&)> handler) = 0;
};

class AppHandle {
public:
    explicit AppHandle(std::shared_ptr<AppBackend> backend) : b_(std::move(backend)) {}
    const ApplicationContext& context() const { return b_->context(); }
    template <class T>
    bool manage(std::shared_ptr<T> value) const { return b_->state().manage(std::move(value)); }
    template <class T>
    std::shared_ptr<T> state() const { return b_->state().get<T>(); }
    std::optional<Window> get_window(std::string_view label) const { return b_->get_window(label); }
    Result<Window> build_window(WindowBuilder builder) const {
        return b_->build_window(std::move(builder));
    }
    Status emit(std::string_view event, const Json& payload) const {
        return b_->emit(event, payload, std::nullopt);
    }
    Status emit_to(std::string_view target, std::string_view event, const Json& payload) const {
        return b_->emit(event, payload, target);
    }
    Status request_exit(int code) const { return b_->request_exit(code); }
    void cleanup_before_exit() const { b_->cleanup_before_exit(); }
    void listen(std::string event, std::function<void(const Json&)> h) const {
        b_->listen(std::move(event), std::move(h));
    }

private:
    std::shared_ptr<AppBackend> b_;
};

}  // namespace shell
