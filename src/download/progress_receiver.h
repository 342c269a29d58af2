// Where download progress goes: the main window in the installer, a
// terminal line in qhtool. A download is given its receiver in its
// DownloadEnvironment.
#pragma once

#include <cstdint>

class IProgressReceiver {
  public:
    virtual void UpdateProgress(std::int64_t downloaded, std::int64_t total) = 0;

  protected:
    ~IProgressReceiver() = default;
};
