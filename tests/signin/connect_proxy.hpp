#pragma once
// A minimal HTTP CONNECT proxy on 127.0.0.1 for the tests: it answers every
// CONNECT with 200 and relays the tunnel to 127.0.0.1 on the requested port.
// One connection at a time.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace signin_test {

class ConnectProxy {
  public:
    ConnectProxy() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            return;
        }
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;
    ~ConnectProxy() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (listener_ >= 0) {
            ::close(listener_);
        }
    }

    // "http://127.0.0.1:<port>", or empty when the proxy could not listen.
    std::string url() const {
        return port_ == 0 ? std::string() : "http://127.0.0.1:" + std::to_string(port_);
    }
    int tunnels() const { return tunnels_; }

  private:
    void serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                continue;
            }
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                tunnel(client);
                ::close(client);
            }
        }
    }

    void tunnel(int client) {
        std::string head;
        char chunk[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (!wait_readable(client)) {
                return;
            }
            ssize_t n = ::read(client, chunk, sizeof chunk);
            if (n <= 0) {
                return;
            }
            head.append(chunk, static_cast<std::size_t>(n));
        }
        // "CONNECT host:port HTTP/1.1"
        auto target_end = head.find(' ', 8);
        auto colon = head.rfind(':', target_end);
        if (!head.starts_with("CONNECT ") || colon == std::string::npos) {
            return;
        }
        int port = std::atoi(head.substr(colon + 1, target_end - colon - 1).c_str());
        int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            if (server >= 0) {
                ::close(server);
            }
            return;
        }
        ++tunnels_;
        static constexpr std::string_view kEstablished =
            "HTTP/1.1 200 Connection established\r\n\r\n";
        if (::write(client, kEstablished.data(), kEstablished.size()) > 0) {
            relay(client, server);
        }
        ::close(server);
    }

    void relay(int a, int b) {
        while (!stop_) {
            pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0) {
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                if ((p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                    continue;
                }
                char chunk[16384];
                ssize_t n = ::read(p[i].fd, chunk, sizeof chunk);
                if (n <= 0 || ::write(p[1 - i].fd, chunk, static_cast<std::size_t>(n)) != n) {
                    return;
                }
            }
        }
    }

    bool wait_readable(int fd) {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, 50);
            if (r > 0) {
                return true;
            }
            if (r < 0) {
                return false;
            }
        }
        return false;
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> tunnels_{0};
    std::thread thread_;
};

}  // namespace signin_test
