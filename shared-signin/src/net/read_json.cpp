#include "vemra/signin/net.hpp"

namespace vemra::signin {

std::expected<nlohmann::json, NetFail> read_json(Response&& response) {
    if (response.status == 401 || response.status == 403) {
        return std::unexpected(NetFail::Refused);
    }
    if (response.status < 200 || response.status > 299) {
        return std::unexpected(NetFail::Unavailable);
    }
    if (response.body_state != Response::Body::Read) {
        return std::unexpected(NetFail::BadReply);
    }
    // One JSON value with white space around it and nothing else (the JSON
    // reader would skip a byte-order mark).
    if (response.body.starts_with("\xEF\xBB\xBF")) {
        return std::unexpected(NetFail::BadReply);
    }
    auto value = nlohmann::json::parse(response.body, nullptr, false);
    response.body.clear();
    if (value.is_discarded()) {
        return std::unexpected(NetFail::BadReply);
    }
    return value;
}

}  // namespace vemra::signin
