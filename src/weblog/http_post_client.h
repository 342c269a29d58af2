// Form POSTs over one libcurl handle that keeps its cookies between runs.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "base/transfer_handle.h"
#include "weblog/answer_sink.h"

namespace weblog {

class HttpPostClient {
  public:
    struct Reply {
        CURLcode result;  // CURLE_OK when the transfer and the status query worked
        std::int32_t status;
        std::string body;
    };

    HttpPostClient();

    // Whether every option was set; a client that is not ready sends nothing.
    bool ready() const { return m_ready; }

    // Sends body with one extra request header line (an empty line adds
    // nothing). Callers may come from several threads; transfers take turns.
    Reply post(const std::string& url, const std::string& header, const std::string& body);

  private:
    CURLcode configure();
    CURLcode perform(const std::string& url, const std::string& header, const std::string& body);

    std::string m_body;
    base::TextSink m_sink = answerSink(m_body);
    bool m_ready = false;
    std::int32_t m_status = 200;
    base::TransferHandle m_handle;
    std::mutex m_mutex;
};

}  // namespace weblog
