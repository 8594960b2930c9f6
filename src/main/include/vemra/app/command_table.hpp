#pragma once
// The command table: names matched whole and case-sensitive, by length first
// and then by bytes, with no allocation.
//
// A command is one line of a table. Its parameters are listed in reading
// order; they are read on the event-loop thread as the call arrives, and the
// first failing reader answers the page with its error text: nothing else is
// read and the body never runs. Otherwise the body gets the values:
//
//   now<&body, param::Text<"text">, param::OptF32<"rate">>("tts_speak")
//     CommandResult body(std::string text, std::optional<float> rate);
//   runs the body at once on the event-loop thread; its result answers the
//   page.
//
//   task<&body, param::CallingWindow, param::Text<"op">, param::OptF64<"width">,
//        param::OptF64<"height">>("vemra_window_ctl")
//     asio::awaitable<CommandResult> body(shell::Window window, std::string op,
//                                         std::optional<double> width,
//                                         std::optional<double> height);
//   or
//     asio::awaitable<void> body(shell::Reply reply, shell::Window window, ...);
//   spawns the body as a detached task of the shell's runtime, so it runs on a
//   runtime worker and the dispatcher does not wait for it. The first form's
//   result answers the page; the second answers through its reply (a reply
//   dropped unanswered rejects the call).
//
//   now_raw<&body>("vemra_signin_state")
//     void body(shell::Invocation& inv);
//   runs at once with the whole invocation; the body reads and answers it.
//
// The parameter kinds are in namespace `param` below, each with the reader
// whose error text the page receives.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include <asio/awaitable.hpp>

#include "shell/invoke.hpp"
#include "shell/json.hpp"
#include "shell/runtime.hpp"

namespace vemra::app {

// An argument name as a template parameter.
template <std::size_t N>
struct Key {
    char chars[N]{};
    constexpr Key(const char (&s)[N]) { std::copy_n(s, N, chars); }
    constexpr std::string_view view() const { return {chars, N - 1}; }
};

// What a command reads, each through the shell's reader.
namespace param {
template <Key K>
struct Text {
    using type = std::string;
    // Each parameter is read once: the text is moved out of the arguments
    // (an installer chunk's is more than a megabyte).
    static shell::Result<type> read(shell::Invocation& inv) {
        return shell::args::take_text(inv, K.view());
    }
};
template <Key K>
struct OptText {
    using type = std::optional<std::string>;
    static shell::Result<type> read(const shell::Invocation& inv) {
        return shell::args::optional_text(inv, K.view());
    }
};
template <Key K>
struct OptF32 {
    using type = std::optional<float>;
    static shell::Result<type> read(const shell::Invocation& inv) {
        return shell::args::optional_f32(inv, K.view());
    }
};
template <Key K>
struct OptF64 {
    using type = std::optional<double>;
    static shell::Result<type> read(const shell::Invocation& inv) {
        return shell::args::optional_f64(inv, K.view());
    }
};
template <Key K>
struct OptU64 {
    using type = std::optional<std::uint64_t>;
    static shell::Result<type> read(const shell::Invocation& inv) {
        return shell::args::optional_u64(inv, K.view());
    }
};
// The managed value of type T, under the parameter name K.
template <class T, Key K>
struct State {
    using type = std::shared_ptr<T>;
    static shell::Result<type> read(const shell::Invocation& inv) {
        return shell::args::state<T>(inv, K.view());
    }
};
struct CallingWindow {
    using type = shell::Window;
    static shell::Result<type> read(const shell::Invocation& inv) {
        return shell::args::calling_window(inv);
    }
};
struct App {
    using type = shell::AppHandle;
    static shell::Result<type> read(const shell::Invocation& inv) { return inv.app; }
};
}  // namespace param

using CommandResult = shell::Result<shell::Json>;
using CommandFn = void (*)(shell::Invocation&);

struct Command {
    enum class Run { Now, Task };
    std::string_view name;
    Run run = Run::Now;
    CommandFn handle = nullptr;  // reads the parameters, then runs or spawns the body
};

namespace detail {

inline void answer(shell::Reply& reply, CommandResult result) {
    if (result)
        reply.resolve(*result);
    else
        reply.reject(std::move(result).error());
}

// The values of `Params`, read from `inv` in order; the first failing
// reader's error text and no further read when one fails.
template <class... Params>
shell::Result<std::tuple<typename Params::type...>> read_params(shell::Invocation& inv) {
    std::tuple<std::optional<typename Params::type>...> values;
    std::string error;
    auto read_all = [&]<std::size_t... I>(std::index_sequence<I...>) {
        [[maybe_unused]] auto read_one =
            [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
                using P = std::tuple_element_t<J, std::tuple<Params...>>;
                auto v = P::read(inv);
                if (!v) {
                    error = std::move(v).error();
                    return false;
                }
                std::get<J>(values).emplace(std::move(*v));
                return true;
            };
        return (read_one(std::integral_constant<std::size_t, I>{}) && ...);
    };
    if (!read_all(std::index_sequence_for<Params...>{}))
        return shell::fail(std::move(error));
    return std::apply(
        [](auto&... v) { return std::tuple<typename Params::type...>(std::move(*v)...); }, values);
}

template <auto Body, class... Params>
void run_now(shell::Invocation& inv) {
    auto values = read_params<Params...>(inv);
    if (!values) {
        inv.reply.reject(std::move(values).error());
        return;
    }
    answer(inv.reply, std::apply(Body, std::move(*values)));
}

// A task body either answers through the reply it is given first, or gives
// its result and the frame answers with it.
template <auto Body, class... Values>
constexpr bool kAnswersItself = requires(shell::Reply reply, Values... values) {
    { Body(std::move(reply), std::move(values)...) } -> std::same_as<asio::awaitable<void>>;
};
template <auto Body, class... Values>
constexpr bool kGivesResult = requires(Values... values) {
    { Body(std::move(values)...) } -> std::same_as<asio::awaitable<CommandResult>>;
};

template <auto Body, class... Values>
asio::awaitable<void> task_body(shell::Reply reply, Values... values) {
    if constexpr (kAnswersItself<Body, Values...>) {
        co_await Body(std::move(reply), std::move(values)...);
    } else {
        answer(reply, co_await Body(std::move(values)...));
    }
}

template <auto Body, class... Params>
void run_task(shell::Invocation& inv) {
    auto values = read_params<Params...>(inv);
    if (!values) {
        inv.reply.reject(std::move(values).error());
        return;
    }
    shell::runtime::spawn(std::apply(
        [&](auto&... v) {
            return task_body<Body, typename Params::type...>(std::move(inv.reply), std::move(v)...);
        },
        *values));
}

}  // namespace detail

// A command run at once, with its parameters in reading order.
template <auto Body, class... Params>
constexpr Command now(std::string_view name) {
    return Command{name, Command::Run::Now, &detail::run_now<Body, Params...>};
}

// A command run at once that reads the invocation itself and answers it.
template <auto Body>
constexpr Command now_raw(std::string_view name) {
    return Command{name, Command::Run::Now, Body};
}

// A command whose parameters are read at once, in reading order, and whose
// body then runs as a detached task of the shell's runtime.
template <auto Body, class... Params>
constexpr Command task(std::string_view name) {
    static_assert(
        detail::kAnswersItself<Body, typename Params::type...> ||
            detail::kGivesResult<Body, typename Params::type...>,
        "a task body takes (shell::Reply, values...) and answers it, or takes (values...) and "
        "gives asio::awaitable<CommandResult>");
    return Command{name, Command::Run::Task, &detail::run_task<Body, Params...>};
}

// The commands sorted by name length, with the range of each length, so that
// a lookup compares bytes only with the names of the same length.
template <std::size_t N>
class CommandTable {
  public:
    static constexpr std::size_t kMaxName = 64;

    constexpr explicit CommandTable(std::array<Command, N> commands) : commands_(commands) {
        std::sort(commands_.begin(), commands_.end(),
                  [](const Command& a, const Command& b) { return a.name.size() < b.name.size(); });
        for (std::size_t i = 0; i < N; ++i) {
            const std::size_t len = commands_[i].name.size();
            if (len > kMaxName || len == 0)
                throw "command names are 1 to 64 bytes long";
            if (ranges_[len].second == 0)
                ranges_[len].first = static_cast<std::uint8_t>(i);
            ranges_[len].second = static_cast<std::uint8_t>(i + 1);
            for (std::size_t j = 0; j < i; ++j)
                if (commands_[j].name == commands_[i].name)
                    throw "command names are unique";
        }
    }

    // The command named exactly `name`, or null.
    constexpr const Command* find(std::string_view name) const {
        if (name.size() > kMaxName)
            return nullptr;
        const std::size_t first = ranges_[name.size()].first;
        const std::size_t last = ranges_[name.size()].second;
        for (std::size_t i = first; i < last; ++i)
            if (commands_[i].name == name)
                return &commands_[i];
        return nullptr;
    }

    constexpr std::size_t size() const { return N; }
    constexpr const std::array<Command, N>& commands() const { return commands_; }

  private:
    std::array<Command, N> commands_;
    std::array<std::pair<std::uint8_t, std::uint8_t>, kMaxName + 1> ranges_{};
};

// Runs the command named in `inv` from `table`: at once, or moved into a
// detached task. False (and `inv` untouched) when the table has no such name.
template <std::size_t N>
bool dispatch_in(const CommandTable<N>& table, shell::Invocation& inv) {
    const Command* command = table.find(inv.command);
    if (!command)
        return false;
    command->handle(inv);
    return true;
}

}  // namespace vemra::app
