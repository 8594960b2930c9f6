// The exactly-once answer to a page call.

#include "shell/invoke.hpp"

namespace shell {

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        if (sink_)
            reject("command " + command_ + " ended without an answer");
        command_ = std::move(other.command_);
        sink_ = std::move(other.sink_);
        other.sink_ = nullptr;
    }
    return *this;
}

Reply::~Reply() {
    if (sink_)
        reject("command " + command_ + " ended without an answer");
}

void Reply::resolve(const Json& value) {
    if (!sink_)
        return;
    // A text that is not valid UTF-8 is written with U+FFFD in its place
    // rather than thrown over, so the page still gets its one answer.
    std::string body = dump_json(value);
    Sink sink = std::move(sink_);
    sink_ = nullptr;
    sink(true, std::move(body));
}

void Reply::reject(std::string error) {
    if (!sink_)
        return;
    Sink sink = std::move(sink_);
    sink_ = nullptr;
    sink(false, std::move(error));
}

}  // namespace shell
