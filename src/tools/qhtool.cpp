// Support and benchmark front end of the download engine.
//   qhtool fetch URL FILE   download as the installer does (ten workers,
//                           resume file FILE.xml, log FILE.log)
//   qhtool md5 FILE         the file's MD5 as the installer computes it
//   qhtool verify FILE      the file's embedded code signature: the result
//                           code and its message
//   qhtool check FILE       both, from one read of the file, as the
//                           installer checks a package found complete
#include <easylogging++.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/funtion_impl.h"
#include "base/logging.h"
#include "download/download_impl.h"
#include "tools/fetch_progress.h"

namespace {

int usage() {
    std::fputs(
        "usage: qhtool fetch URL FILE\n       qhtool md5 FILE\n       qhtool verify FILE\n"
        "       qhtool check FILE\n",
        stderr);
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
    environment.report = [](const UsageEvent& event) {
        LOG(INFO) << " Event: " << event.category << " / " << event.action << " / " << event.label;
    };
    TerminalProgress progress(stderr);
    if (isatty(STDERR_FILENO)) environment.progress = &progress;
    const DownloadResult result = CDownLoadImpl::SuperDownloadFile(url, file, environment);
    progress.finish();
    std::printf("%d\n", resultCode(result));
    return result == DownloadResult::Complete ? 0 : 1;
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

int printVerdict(const std::string& file, const platform::codesign::ContentDigester& digester) {
    // The verdict goes to standard output; the log line would repeat it.
    base::initLogging();
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::ToStandardOutput, "false");
    const auto status = FuntionImpl::CheckEmbeddedSignature(file, digester);
    std::printf("%d %s\n", status.asLong(),
                platform::codesign::signatureMessage(status, file).c_str());
    return status.verified() ? 0 : 1;
}

int verify(const std::string& file) {
    return printVerdict(file, {});
}

int check(const std::string& file) {
    platform::PackageDigests digests(file, {});
    const auto digest = digests.md5Hex();
    if (!digest) {
        std::fprintf(stderr, "qhtool: cannot read %s\n", file.c_str());
        return 1;
    }
    std::printf("%s\n", digest->c_str());
    return printVerdict(file, [&digests](const platform::codesign::SignedContent& content) {
        return digests.signatureDigest(content);
    });
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "fetch" && argc == 4) return fetch(argv[2], argv[3]);
    if (command == "md5" && argc == 3) return md5(argv[2]);
    if (command == "verify" && argc == 3) return verify(argv[2]);
    if (command == "check" && argc == 3) return check(argv[2]);
    return usage();
}
