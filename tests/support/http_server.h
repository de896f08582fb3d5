// A one-thread HTTP/1.0 server on 127.0.0.1 for download tests: answers every request for
// `path` with the body, anything else with 404, and counts the requests.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace oxtest {

class HttpServer {
  public:
    struct Response {
        int status = 200;
        std::string body;
        std::string location;  // sent for 3xx answers
        int delayMs = 0;       // wait this long before answering
        // When set, a request without exactly this Authorization header is answered 401.
        std::string authorization;
    };

    HttpServer();
    ~HttpServer();
    void serve(const std::string& path, Response response);
    int port() const { return port_; }
    std::string url(const std::string& path) const;
    int requests() const { return requests_.load(); }
    std::vector<std::string> requestedPaths() const;

  private:
    void run();
    void answer(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    std::map<std::string, Response> routes_;
    std::vector<std::string> paths_;
    std::thread thread_;
};

}  // namespace oxtest
