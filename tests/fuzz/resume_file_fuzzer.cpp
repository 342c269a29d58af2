// libFuzzer target for the resume file reader: the input is the file beside
// the package, read, checked and then counted as the driver would.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "download/download_task_manager.h"
#include "fuzz_support.h"

namespace {

std::string folder() {
    static const std::string made = [] {
        char pattern[] = "/tmp/qh-resume-fuzz.XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string resumeFile = folder() + "/pkg.bin.xml";
    {
        std::ofstream out(resumeFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    DownloadEnvironment environment;
    environment.limits.probeRetryDelay = std::chrono::milliseconds(0);
    // An address no transfer can use: the check's probe fails at once.
    CDownloadTaskManager manager("qh-none://nowhere/pkg.bin", folder() + "/pkg.bin", resumeFile,
                                 environment);
    manager.readTasks();
    if (manager.checkTasks() == errorcode::Success) {
        (void)manager.downloadedBytes();
        (void)manager.totalRequestTimes();
        (void)manager.allTasksFinished();
        (void)manager.snapshotTasks();
        manager.requeueUnfinishedTasks();
        while (DownloadTask* task = manager.takeNextTask()) (void)task;
    }
    return 0;
}
