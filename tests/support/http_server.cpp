/*
 * Serves canned HTTP answers on the loopback interface from one background thread. The constructor
 * binds and listens before it starts the thread, which then accepts one client at a time, reads
 * its request, answers and closes the connection, so a delayed answer holds up the clients behind
 * it. Routes and recorded paths are shared with the test's thread under a mutex; the stop flag and
 * the request count are atomics.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace oxtest {

HttpServer::HttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below for url().
    address.sin_port = 0;
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

HttpServer::~HttpServer() {
    // The flag must be set before the join, or run() would never end; the listener is closed only
    // once the thread has stopped using it.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

void HttpServer::serve(const std::string& path, Response response) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(response);
}

std::string HttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpServer::requestedPaths() const {
    std::lock_guard lock(mutex_);
    return paths_;
}

void HttpServer::run() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The 50 ms limit makes an idle thread look at stopping_ again regularly.
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        answer(client);
        ::close(client);
    }
}

void HttpServer::answer(int client) {
    std::string request;
    char chunk[4096];
    // Reads up to the blank line that ends the headers; a client that stays silent for 2 s or
    // hangs up first is dropped uncounted.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd readable{client, POLLIN, 0};
        if (::poll(&readable, 1, 2000) <= 0) return;
        const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        request.append(chunk, size_t(n));
    }
    ++requests_;
    // For "GET /a.bin HTTP/1.1" the first space is at 3, so start is 4; the next is at 10, which
    // leaves the six characters "/a.bin".
    const size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    Response response{404, "not here", "", 0};
    {
        std::lock_guard lock(mutex_);
        // Recorded before the route and authorization checks, so paths answered 404 or 401 are
        // listed too.
        paths_.push_back(path);
        if (auto it = routes_.find(path); it != routes_.end()) response = it->second;
    }
    if (!response.authorization.empty() &&
        request.find("\r\nAuthorization: " + response.authorization + "\r\n") == std::string::npos)
        response = Response{401, "who are you", "", 0, {}};
    if (response.delayMs > 0) {
        // Sleeps in 10 ms steps so that the destructor need not wait out a long delay.
        for (int waited = 0; waited < response.delayMs && !stopping_; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string head = "HTTP/1.0 " + std::to_string(response.status) +
                       " X\r\nContent-Length: " + std::to_string(response.body.size()) + "\r\n";
    if (!response.location.empty()) head += "Location: " + response.location + "\r\n";
    head += "Connection: close\r\n\r\n";
    const std::string all = head + response.body;
    size_t sent = 0;
    while (sent < all.size()) {
        // send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a client that
        // hung up into an error return instead of a SIGPIPE that would end the test program.
        const ssize_t n = ::send(client, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

}  // namespace oxtest
