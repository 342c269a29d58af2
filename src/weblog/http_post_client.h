// Form POSTs over one libcurl handle that keeps its cookies between runs.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace weblog {

class HttpPostClient {
  public:
    struct Reply {
        CURLcode result;  // CURLE_OK when the transfer and the status query worked
        std::int32_t status;
        std::string body;
    };

    HttpPostClient();
    ~HttpPostClient();
    HttpPostClient(const HttpPostClient&) = delete;
    HttpPostClient& operator=(const HttpPostClient&) = delete;

    // Whether every option was set; a client that is not ready sends nothing.
    bool ready() const { return m_ready; }

    // Sends body with one extra request header line (an empty line adds
    // nothing). Callers may come from several threads; transfers take turns.
    Reply post(const std::string& url, const std::string& header, const std::string& body);

  private:
    CURLcode configure();
    CURLcode perform(const std::string& url, const std::string& header, const std::string& body);

    std::string m_body;
    bool m_ready = false;
    std::int32_t m_status = 200;
    CURL* m_handle = nullptr;
    std::mutex m_mutex;
};

}  // namespace weblog
