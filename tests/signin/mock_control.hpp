/*
 * Sends blocking libcurl requests to the mock platform and throws when one fails, so a test cannot
 * go on with a setup that never took effect. Routes and recorded requests live in the mock and not
 * here, which is why tests call mock_reset before they add routes or count requests.
 */
#pragma once
// Sets up and inspects the mock platform through its /__mock/ control API.

#include <curl/curl.h>

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace signin_test {

inline const std::string kMockOrigin = "https://app.vemra.test";

inline std::string mock_call(const std::string& path, const std::string* body) {
    CURL* h = curl_easy_init();
    if (h == nullptr) {
        throw std::runtime_error("curl_easy_init");
    }
    std::string reply;
    std::string url = kMockOrigin + path;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 10L);
    // A body makes the request a POST; without one it stays a GET. libcurl does not copy these
    // bytes, so the string must outlive the transfer.
    if (body != nullptr) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->c_str());
    }
    // The plus turns the lambda into the plain function pointer that a variadic call needs.
    // Returning fewer bytes than were offered would abort the transfer.
    curl_easy_setopt(
        h, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
            static_cast<std::string*>(user)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(h);
    if (code != CURLE_OK || status != 200) {
        throw std::runtime_error("mock platform control " + path + ": " + curl_easy_strerror(code));
    }
    return reply;
}

inline void mock_reset() {
    std::string empty = "{}";
    mock_call("/__mock/reset", &empty);
}

inline void mock_route(const nlohmann::json& route) {
    std::string body = route.dump();
    mock_call("/__mock/route", &body);
}

// The requests seen since the last reset.
inline nlohmann::json mock_requests() {
    return nlohmann::json::parse(mock_call("/__mock/requests", nullptr));
}

// The requests to `path` seen since the last reset.
inline nlohmann::json mock_requests_of(const std::string& path) {
    // Starts as an array so that no match gives [] and not null.
    nlohmann::json found = nlohmann::json::array();
    for (const auto& r : mock_requests()) {
        if (r["path"] == path) {
            found.push_back(r);
        }
    }
    return found;
}

}  // namespace signin_test
