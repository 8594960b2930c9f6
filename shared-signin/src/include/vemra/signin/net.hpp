#pragma once
// The sign-in web calls: a blocking HTTPS client on libcurl and the platform's
// /api/auth and /api/sso calls.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vemra::signin {

// Failure of a sign-in web call.
enum class NetFail : std::uint8_t {
    Refused = 0,      // the server answered 401 or 403
    Unavailable = 1,  // not sent, not completed, or another status outside 2xx
    BadReply = 2,     // body not read in time, not JSON, or lacking a member
};

struct ClientConfig {
    std::string web_origin;                        // every call's path is appended to it
    std::chrono::milliseconds connect_timeout{0};  // 0: the library's default
    std::chrono::milliseconds request_timeout{0};  // until the response headers; also the body's
    std::string user_agent;                        // empty: no User-Agent header
};

// A POST with a JSON body.
struct Request {
    std::string url;
    std::string body;
    std::optional<std::string> bearer;  // Authorization "Bearer " + this; never logged
    bool read_body = true;              // false: stop at the response headers
};

struct Response {
    enum class Body { Read, NotRead, Failed };
    long status = 0;
    Body body_state = Body::NotRead;
    std::string body;
    std::chrono::milliseconds request_timeout{0};
};

// The request was not sent or no response headers came back.
struct TransportError {
    std::string text;
};

// A cheap-to-copy handle; each request runs on its own curl easy handle.
class Client {
  public:
    explicit Client(ClientConfig config);
    const ClientConfig& config() const { return *config_; }

    // Sends the request and reads the response; the body only for a 2xx status
    // (and only when read_body is set), under the request time-out counted from
    // the response headers.
    std::expected<Response, TransportError> post(const Request& request) const;

  private:
    std::shared_ptr<const ClientConfig> config_;
};

inline constexpr std::string_view kUserAgent = "VemraDesktop-Signin/0.1.0";

// Initialises the HTTP library for the whole process. The program calls it at
// the very start, before any thread runs; later calls do nothing. False when
// the library could not be initialised (every request then fails).
bool init_http();

// The client of the sign-in calls to the given web origin (the platform's
// https origin, no trailing slash): connect time-out 4 s, request time-out
// 8 s, User-Agent kUserAgent.
Client signin_client(std::string web_origin);

// True when every byte can stand in an HTTP header value (no control
// character other than tab).
bool is_header_value(std::string_view text);

// 401/403: Refused and other non-2xx: Unavailable, both without reading the
// body; a body not read in time or not one JSON value: BadReply.
std::expected<nlohmann::json, NetFail> read_json(Response&& response);

// POST /api/sso/ticket with the access token as bearer: a ticket of at least
// 16 bytes.
std::expected<std::string, NetFail> sso_ticket(const Client& client, std::string_view access);

struct Session {
    std::string user_id;
    std::string token;
    std::string refresh_token;
};

// POST /api/sso/client-session with the ticket.
std::expected<Session, NetFail> sso_client_session(const Client& client, std::string_view ticket);

struct RefreshReply {
    std::string token;          // the new access token
    std::string refresh_token;  // the new refresh token
};

// POST /api/auth/refresh with the refresh token.
std::expected<RefreshReply, NetFail> auth_refresh(const Client& client,
                                                  std::string_view refresh_token);

// POST /api/auth/logout {"everywhere":true,"refreshToken":"…"}; every outcome
// is ignored and the response is not read.
void auth_logout(const Client& client, std::string_view refresh_token);

}  // namespace vemra::signin
