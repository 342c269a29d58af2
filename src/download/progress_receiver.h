// Where download progress goes: the main window in the installer, a
// terminal line in qhtool. One receiver per process, set before downloading.
#pragma once

#include <cstdint>

class IProgressReceiver {
  public:
    virtual void UpdateProgress(std::int64_t downloaded, std::int64_t total) = 0;

  protected:
    ~IProgressReceiver() = default;
};

// Null removes the receiver; progress is then dropped.
void setProgressReceiver(IProgressReceiver* receiver);
void reportProgress(std::int64_t downloaded, std::int64_t total);
