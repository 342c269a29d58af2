// Support and benchmark front end of the download engine.
//   qhtool fetch URL FILE   download as the installer does (ten workers,
//                           resume file FILE.xml, log FILE.log)
//   qhtool md5 FILE         the file's MD5 as the installer computes it
#include <easylogging++.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/logging.h"
#include "download/download_impl.h"
#include "download/progress_receiver.h"
#include "tools/fetch_progress.h"

namespace {

int usage() {
    std::fputs("usage: qhtool fetch URL FILE\n       qhtool md5 FILE\n", stderr);
    return 2;
}

int fetch(const std::string& url, const std::string& file) {
    base::initLogging();
    if (!base::configureLogFile(file + ".log", false)) {
        std::fprintf(stderr, "qhtool: cannot write the log file %s.log\n", file.c_str());
        return 1;
    }
    DownloadEnvironment environment = DownloadEnvironment::program();
    // A support tool reports nothing to the maker; its events go to the log.
    environment.reportEvent = [](const std::string& category, const std::string& action,
                                 const std::string& label) {
        LOG(INFO) << " Event: " << category << " / " << action << " / " << label;
    };
    TerminalProgress progress(stderr);
    if (isatty(STDERR_FILENO)) setProgressReceiver(&progress);
    const int result = CDownLoadImpl::SuperDownloadFile(url, file, environment);
    setProgressReceiver(nullptr);
    progress.finish();
    std::printf("%d\n", result);
    return result == 1 ? 0 : 1;
}

int md5(const std::string& file) {
    const std::string digest = CDownLoadImpl::fileMD5(file);
    if (digest.empty()) {
        std::fprintf(stderr, "qhtool: cannot read %s\n", file.c_str());
        return 1;
    }
    std::printf("%s\n", digest.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "fetch" && argc == 4) return fetch(argv[2], argv[3]);
    if (command == "md5" && argc == 3) return md5(argv[2]);
    return usage();
}
