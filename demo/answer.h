// An answer before it is handed to httplib: built-in, scripted or a file.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
struct Response;
}

namespace demo {

// Part of an open file, read piece by piece while the answer is sent.
class FileSlice {
  public:
    FileSlice(int fd, uint64_t offset, uint64_t length);  // takes the descriptor
    ~FileSlice();
    FileSlice(const FileSlice&) = delete;
    FileSlice& operator=(const FileSlice&) = delete;

    uint64_t length() const { return m_length; }
    // Up to max bytes from position (relative to the slice); 0 on a read error.
    size_t read(uint64_t position, char* buffer, size_t max) const;

  private:
    int m_fd;
    uint64_t m_offset;
    uint64_t m_length;
};

struct Answer {
    int status = 200;
    std::string contentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string text;                       // the body, unless file is set
    std::shared_ptr<const FileSlice> file;  // the body read from a file
};

Answer textAnswer(int status, std::string contentType, std::string text);
Answer notFound();

// What a body waiting to go on should do.
enum class Hold {
    Send,    // go on
    Paused,  // sending pauses; ask again
    Stop,    // the server stops: give up the body
};

// How a body is sent.
struct BodyPacing {
    // Headers announce the whole body; this many tenths of it are sent
    // before the connection closes.
    unsigned sentTenths = 10;
    uint64_t bytesPerSecond = 0;  // per answer; 0: as fast as the connection takes it
    // Asked before each piece; waits up to the time given while sending pauses.
    std::function<Hold(std::chrono::milliseconds)> holdWhile;
};

// Puts the answer into res, to be sent as pacing says.
void writeAnswer(Answer answer, const BodyPacing& pacing, httplib::Response& res);

}  // namespace demo
