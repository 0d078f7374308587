#pragma once
// A real HTTP server on 127.0.0.1 for tests. It sends replies written whole
// by the test, so one can lie about its length, stop half-way or carry a
// database under an error status; and it can misbehave as a broken or
// hostile server does: reset the connection, send a byte at a time, or
// say nothing at all.

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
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

// What the server sends for a path, and how.
struct Reply {
    enum class Ending {
        Close,  // shuts the connection down in order
        // Aborts it, so that the client sees a reset. Wine shuts a socket
        // down in order before it closes it, so under Wine the client sees
        // the reply end early instead; on Windows it sees the reset.
        Reset,
        Hold,   // keeps it open, silent, until the client goes
    };
    Reply(std::string bytes = "", Ending ending = Ending::Close, DWORD msPerStep = 0, size_t bytesPerStep = 1)
        : bytes(std::move(bytes)), ending(ending), msPerStep(msPerStep), bytesPerStep(bytesPerStep) {}
    std::string bytes;
    Ending ending;
    DWORD msPerStep;      // the pause before each step; 0: all at once
    size_t bytesPerStep;  // a byte at a time, or a slow line's packets
};

// Answers one connection at a time: reads the request's head, sends the
// reply for its path (a plain 404 for unknown paths) and ends the
// connection as the reply says.
class LocalHttpServer {
public:
    explicit LocalHttpServer(std::vector<std::pair<std::string, Reply>> replies = {})
        : replies_(std::move(replies)) {
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = Loopback(0);
        int size = sizeof addr;
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(listener_, SOMAXCONN), 0);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &size);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Run(); });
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
    u_short Port() const { return port_; }

    // Adds or replaces the reply for a path; for replies that name the
    // server's own port.
    void Serve(const std::string& path, const Reply& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [p, r] : replies_)
            if (p == path) {
                r = reply;
                return;
            }
        replies_.emplace_back(path, reply);
    }

    // The head of every request so far, in order.
    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // Connections whose client went away before the reply was over.
    int Abandoned() const { return abandoned_; }
    // Bytes of replies sent so far.
    size_t BytesSent() const { return sent_; }

private:
    void Run() {
        for (;;) {
            const SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) return;
            if (!stopping_) Answer(client);
            closesocket(client);
            if (stopping_) return;
        }
    }

    // Waits up to ms for the client; false when it has gone (or we stop).
    bool ClientStays(SOCKET client, DWORD ms) {
        for (DWORD waited = 0; !stopping_; waited += 20) {
            fd_set readable;
            readable.fd_count = 1;
            readable.fd_array[0] = client;
            timeval slice{0, 20 * 1000};
            if (select(0, &readable, nullptr, nullptr, &slice) == 1) {
                char byte;
                return recv(client, &byte, 1, MSG_PEEK) > 0;
            }
            if (waited >= ms) return true;
        }
        return false;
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
        Reply reply(Http("404 Not Found", Length(0), ""));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request.substr(0, request.find("\r\n\r\n") + 4));
            for (const auto& [p, r] : replies_)
                if (p == path) reply = r;
        }

        const size_t whole = reply.bytes.size();
        for (size_t done = 0; done < whole;) {
            const size_t step = reply.msPerStep ? std::min(reply.bytesPerStep, whole - done) : whole;
            if (reply.msPerStep && !ClientStays(client, reply.msPerStep)) {
                ++abandoned_;
                return;
            }
            for (size_t sent = 0; sent < step;) {
                const int n = send(client, reply.bytes.data() + done + sent, static_cast<int>(step - sent), 0);
                if (n <= 0) {
                    ++abandoned_;
                    return;
                }
                sent += static_cast<size_t>(n);
                sent_ += static_cast<size_t>(n);
            }
            done += step;
        }
        switch (reply.ending) {
            case Reply::Ending::Close:
                shutdown(client, SD_SEND);
                break;
            case Reply::Ending::Reset: {
                const linger abort{1, 0};
                setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
                break;
            }
            case Reply::Ending::Hold:
                while (ClientStays(client, 1000)) {
                }
                if (!stopping_) ++abandoned_;
                break;
        }
    }

    Winsock winsock_;
    std::vector<std::pair<std::string, Reply>> replies_;
    SOCKET listener_ = INVALID_SOCKET;
    u_short port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> abandoned_{0};
    std::atomic<size_t> sent_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace twtest
