#pragma once
// A real HTTP server on 127.0.0.1 for tests. It sends replies written whole
// by the test, so one can lie about its length, stop half-way or carry a
// database under an error status.

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace twtest {

inline std::string Http(const std::string& status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

inline std::string Length(size_t n) { return "Content-Length: " + std::to_string(n) + "\r\n"; }

inline sockaddr_in Loopback(u_short port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    return addr;
}

class Winsock {
public:
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
};

// Answers one connection at a time: reads the request's head, sends the
// reply for its path (a plain 404 for unknown paths) and closes.
class LocalHttpServer {
public:
    explicit LocalHttpServer(std::vector<std::pair<std::string, std::string>> replies)
        : replies_(std::move(replies)) {
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = Loopback(0);
        int size = sizeof addr;
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(listener_, SOMAXCONN), 0);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &size);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LocalHttpServer() {
        // accept() is waiting: one connection of our own wakes it.
        stopping_ = true;
        SOCKET wake = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        const sockaddr_in addr = Loopback(port_);
        connect(wake, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        closesocket(wake);
        thread_.join();
        closesocket(listener_);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    std::string Url(const std::string& path) const { return "http://" + Host() + path; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    void Serve() {
        for (;;) {
            const SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) return;
            if (!stopping_) Answer(client);
            closesocket(client);
            if (stopping_) return;
        }
    }

    void Answer(SOCKET client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            request.append(buffer, static_cast<size_t>(got));
        }
        // "GET /path HTTP/1.1"
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        std::string reply = Http("404 Not Found", Length(0), "");
        for (const auto& [p, r] : replies_)
            if (p == path) reply = r;
        for (size_t sent = 0; sent < reply.size();) {
            const int n = send(client, reply.data() + sent, static_cast<int>(reply.size() - sent), 0);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
        shutdown(client, SD_SEND);
    }

    Winsock winsock_;
    std::vector<std::pair<std::string, std::string>> replies_;
    SOCKET listener_ = INVALID_SOCKET;
    u_short port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace twtest
