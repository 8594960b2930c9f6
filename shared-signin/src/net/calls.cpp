// The platform's /api/sso and /api/auth calls. Request bodies are compact JSON
// with their members in ascending byte order of the keys. No token, ticket or
// reply text is ever logged.

#include <string>

#include "../common/json_text.hpp"
#include "vemra/signin/net.hpp"

namespace vemra::signin {

namespace {

// Plain concatenation: web_origin has no trailing slash, so the path passed in begins with one.
std::string api(const Client& client, std::string_view path) {
    return client.config().web_origin + std::string(path);
}

// {"<key>":"<value>"}
std::string one_member(std::string_view key, std::string_view value) {
    std::string body = "{";
    // The quotes around key and value come from append_json_string, as only the braces and the
    // colon are added here: "ticket" and "abc" give {"ticket":"abc"}.
    detail::append_json_string(body, key);
    body += ":";
    detail::append_json_string(body, value);
    body += "}";
    return body;
}

// Folds both layers of failure into NetFail: a transport error becomes Unavailable, and once
// response headers have arrived read_json decides by status and body.
std::expected<nlohmann::json, NetFail> post_for_json(const Client& client, Request request) {
    auto response = client.post(request);
    if (!response) {
        return std::unexpected(NetFail::Unavailable);
    }
    return read_json(std::move(*response));
}

// The result points into value, so it holds only while value lives unchanged; callers copy the
// string before their reply goes out of scope. Null stands for a non-object, a missing member and
// a non-string alike.
const std::string* string_member(const nlohmann::json& value, const char* name) {
    if (!value.is_object()) {
        return nullptr;
    }
    auto it = value.find(name);
    if (it == value.end() || !it->is_string()) {
        return nullptr;
    }
    return it->get_ptr<const std::string*>();
}

}  // namespace

std::expected<std::string, NetFail> sso_ticket(const Client& client, std::string_view access) {
    // Client::post would refuse such a bearer too, with the same Unavailable as the result;
    // checking here saves building the request.
    if (!is_header_value(access)) {
        return std::unexpected(NetFail::Unavailable);  // never sent
    }
    Request request{api(client, "/api/sso/ticket"), one_member("panel", "yelk-desktop"),
                    std::string(access), true};
    auto reply = post_for_json(client, std::move(request));
    if (!reply) {
        return std::unexpected(reply.error());
    }
    const std::string* ticket = string_member(*reply, "ticket");
    // The size counts bytes: a ticket of 15 is a BadReply, one of 16 is returned.
    if (ticket == nullptr || ticket->size() < 16) {
        return std::unexpected(NetFail::BadReply);
    }
    return *ticket;
}

std::expected<Session, NetFail> sso_client_session(const Client& client, std::string_view ticket) {
    Request request{api(client, "/api/sso/client-session"), one_member("ticket", ticket),
                    std::nullopt, true};
    auto reply = post_for_json(client, std::move(request));
    if (!reply) {
        return std::unexpected(reply.error());
    }
    if (!reply->is_object()) {
        return std::unexpected(NetFail::BadReply);
    }
    auto user = reply->find("user");
    // The end() test must come before the dereference. A "user" that is present but not an object
    // gives a null id through string_member, and so ends as BadReply below.
    const std::string* id = user != reply->end() ? string_member(*user, "id") : nullptr;
    const std::string* token = string_member(*reply, "token");
    const std::string* refresh = string_member(*reply, "refreshToken");
    // An empty id is rejected, while token and refreshToken need only be strings.
    if (id == nullptr || id->empty() || token == nullptr || refresh == nullptr) {
        return std::unexpected(NetFail::BadReply);
    }
    return Session{*id, *token, *refresh};
}

std::expected<RefreshReply, NetFail> auth_refresh(const Client& client,
                                                  std::string_view refresh_token) {
    // No bearer here: the refresh token travels in the body alone.
    Request request{api(client, "/api/auth/refresh"), one_member("refreshToken", refresh_token),
                    std::nullopt, true};
    auto reply = post_for_json(client, std::move(request));
    if (!reply) {
        return std::unexpected(reply.error());
    }
    const std::string* token = string_member(*reply, "token");
    const std::string* refresh = string_member(*reply, "refreshToken");
    if (token == nullptr || refresh == nullptr) {
        return std::unexpected(NetFail::BadReply);
    }
    return RefreshReply{*token, *refresh};
}

void auth_logout(const Client& client, std::string_view refresh_token) {
    // Written by hand because one_member makes only string values and "everywhere" is a boolean;
    // the two keys already stand in byte order.
    std::string body = "{\"everywhere\":true,\"refreshToken\":";
    detail::append_json_string(body, refresh_token);
    body += "}";
    // Whatever happens, the sign-out goes on; the response is not read.
    (void)client.post(
        Request{api(client, "/api/auth/logout"), std::move(body), std::nullopt, false});
}

}  // namespace vemra::signin
