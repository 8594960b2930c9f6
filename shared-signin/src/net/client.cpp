// The sign-in HTTP client on libcurl. Each request runs on an easy handle of
// its own; the HTTP status is kept apart from transport errors. TLS uses the
// system's trust store (libcurl's default); verbose output is never on.

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "vemra/signin/net.hpp"

namespace vemra::signin {

namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// The static local runs curl_global_init once, even when threads race to this point, and keeps its
// result: after a failure, later calls return false without trying again.
bool global_init() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

// What one transfer saw, filled in by libcurl's callbacks.
struct Transfer {
    // Not owned; on_header needs it to ask libcurl for the status code.
    CURL* handle = nullptr;
    bool read_body = true;
    std::chrono::milliseconds request_timeout{0};
    Clock::time_point start;
    bool headers_done = false;
    Clock::time_point headers_at;
    long status = 0;
    // Set by on_header for a 2xx status when the caller wants the body; on_body and the end of
    // post both go by it.
    bool keep_body = false;
    bool body_timed_out = false;
    bool request_timed_out = false;
    std::string body;
};

// libcurl passes one header line per call, and the empty line closes a header block, so the status
// is settled there. A return value other than n makes libcurl abort the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 100 && code < 200) {
            return n;  // an interim response; the real one follows
        }
        t->status = code;
        t->headers_done = true;
        t->headers_at = Clock::now();
        t->keep_body = t->read_body && code >= 200 && code <= 299;
        // Since n is at least 1 here, 0 ends the transfer with an error code. post still returns a
        // Response because headers_done is already set: a 401 comes out as status 401 with
        // NotRead.
        if (!t->keep_body) {
            return 0;  // the body is not read: stop here
        }
    }
    return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (!t->keep_body) {
        return 0;
    }
    t->body.append(data, n);
    return n;
}

// Bounds the wait for the response headers, then the reading of the body,
// each by the request time-out.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // A zero time-out switches both limits off.
    if (t->request_timeout.count() <= 0) {
        return 0;
    }
    auto now = Clock::now();
    if (!t->headers_done) {
        // This limit runs from just before curl_easy_perform, so connecting counts too. With 8 s,
        // headers arriving after 7 s leave the body until second 15, as the clock starts anew at
        // headers_at. A non-zero return aborts the transfer.
        if (now - t->start >= t->request_timeout) {
            t->request_timed_out = true;
            return 1;
        }
    } else if (now - t->headers_at >= t->request_timeout) {
        t->body_timed_out = true;
        return 1;
    }
    return 0;
}

}  // namespace

// Copies of a Client share this one immutable configuration.
Client::Client(ClientConfig config)
    : config_(std::make_shared<const ClientConfig>(std::move(config))) {}

bool is_header_value(std::string_view text) {
    for (char c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and fail the
        // test below; as it is, they pass.
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

std::expected<Response, TransportError> Client::post(const Request& request) const {
    if (request.bearer && !is_header_value(*request.bearer)) {
        return std::unexpected(TransportError{"the authorization is not a valid header value"});
    }
    if (!global_init()) {
        return std::unexpected(TransportError{"the HTTP library could not be initialised"});
    }
    EasyHandle handle(curl_easy_init());
    if (!handle) {
        return std::unexpected(TransportError{"the HTTP library could not make a handle"});
    }
    CURL* h = handle.get();

    curl_slist* raw = nullptr;
    // curl_slist_append returns null on failure and leaves the old list intact, so raw keeps its
    // value then and the nodes made so far can still be freed.
    auto add = [&](const std::string& header) {
        curl_slist* next = curl_slist_append(raw, header.c_str());
        if (next != nullptr) {
            raw = next;
        }
        return next != nullptr;
    };
    HeaderList headers;
    // "Expect:" without a value removes the header that libcurl may add to larger POST bodies, so
    // the body does not wait for an interim 100 reply.
    bool ok = add("Content-Type: application/json") && add("Expect:");
    if (ok && request.bearer) {
        ok = add("Authorization: Bearer " + *request.bearer);
    }
    // Ownership passes before ok is tested, so the list is freed on the failure path as well.
    // libcurl does not copy it: it must outlive the transfer.
    headers.reset(raw);
    if (!ok) {
        return std::unexpected(TransportError{"out of memory for the request headers"});
    }

    Transfer transfer;
    transfer.handle = h;
    transfer.read_body = request.read_body;
    transfer.request_timeout = config_->request_timeout;

    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    // Keeps libcurl from using signals, which do not mix with a program that has several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so request.body must stay unchanged until the
    // transfer ends. The explicit size below replaces a search for a terminating zero.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (!config_->user_agent.empty()) {
        curl_easy_setopt(h, CURLOPT_USERAGENT, config_->user_agent.c_str());
    }
    if (config_->connect_timeout.count() > 0) {
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(config_->connect_timeout.count()));
    }
    // Through a proxy (libcurl honours https_proxy), the proxy's reply to
    // CONNECT is not the server's: keep it away from the callbacks.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // libcurl calls on_progress only with this at 0; otherwise neither time-out would be enforced.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    transfer.start = Clock::now();
    CURLcode code = curl_easy_perform(h);

    // The test is headers_done and not code, because stopping on purpose at the headers also
    // yields an error code. Only a transfer without final response headers is a TransportError.
    if (!transfer.headers_done) {
        if (transfer.request_timed_out) {
            return std::unexpected(TransportError{"the request timed out"});
        }
        return std::unexpected(
            TransportError{code == CURLE_OK ? "no response" : curl_easy_strerror(code)});
    }
    Response response;
    response.status = transfer.status;
    response.request_timeout = config_->request_timeout;
    // Covers every status outside 2xx and requests with read_body false, such as the one of
    // auth_logout.
    if (!transfer.keep_body) {
        response.body_state = Response::Body::NotRead;
    } else if (code == CURLE_OK && !transfer.body_timed_out) {
        response.body_state = Response::Body::Read;
        response.body = std::move(transfer.body);
    } else {
        // A partly received body is dropped, and read_json turns this state into BadReply.
        response.body_state = Response::Body::Failed;
    }
    return response;
}

bool init_http() {
    return global_init();
}

Client signin_client(std::string web_origin) {
    // Unlike post, which reports this failure as an error, this ends the process.
    if (!global_init()) {
        std::fputs("Client::new()\n", stderr);
        std::abort();
    }
    return Client(ClientConfig{std::move(web_origin), std::chrono::seconds(4),
                               std::chrono::seconds(8), std::string(kUserAgent)});
}

}  // namespace vemra::signin
