/*
 * Answers a request for a file below a root folder, whole or in part. fileAnswer lets
 * resolveServedFile turn the path into a canonical one, opens it, checks and measures it through
 * the descriptor, and has chooseRange pick the bytes. The descriptor then goes into the answer's
 * FileSlice; the returns before that close it themselves.
 */
#include "demo/served_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "demo/byte_ranges.h"

namespace demo {

namespace fs = std::filesystem;

std::optional<fs::path> resolveServedFile(const fs::path& root, std::string_view requestPath) {
    // Leading slashes must go: root / "/a" would be "/a", with root dropped.
    const auto start = requestPath.find_first_not_of('/');
    if (start == std::string_view::npos) return std::nullopt;
    if (requestPath.find('\0') != std::string_view::npos) return std::nullopt;
    const fs::path relative(requestPath.substr(start));
    for (const auto& part : relative) {
        // Compares whole components, so "a..b" passes while "a/../b" is refused.
        if (part == "..") return std::nullopt;
    }

    // Links inside the folder may point anywhere; only where they end counts.
    std::error_code error;
    // The root is resolved too, as it may itself contain links and would then not match the
    // resolved file.
    const auto canonicalRoot = fs::canonical(root, error);
    if (error) return std::nullopt;
    const auto file = fs::canonical(canonicalRoot / relative, error);
    if (error) return std::nullopt;
    // Matching by component keeps /srv/pkg-old from counting as below /srv/pkg. The root must
    // match to its end and leave something over, or the path names the root itself.
    const auto [rootEnd, fileRest] =
        std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), file.begin(), file.end());
    if (rootEnd != canonicalRoot.end() || fileRest == file.end()) return std::nullopt;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    return file;
}

Answer fileAnswer(const fs::path& root, std::string_view requestPath,
                  std::string_view rangeHeader) {
    const auto file = resolveServedFile(root, requestPath);
    if (!file) return notFound();
    // The path is canonical, so a link appearing there since is refused.
    const int fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return notFound();
    struct stat info {};
    // Asks the descriptor, not the path, so the type and size belong to the file actually opened.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return notFound();
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    const auto range = chooseRange(rangeHeader, size);

    Answer answer;
    answer.contentType = "application/octet-stream";
    answer.headers.emplace_back("Accept-Ranges", "bytes");
    const auto total = std::to_string(size);
    switch (range.kind) {
        case RangeChoice::Kind::Unsatisfiable:
            ::close(fd);
            answer.status = 416;
            answer.headers.emplace_back("Content-Range", "bytes */" + total);
            return answer;
        case RangeChoice::Kind::Part:
            answer.status = 206;
            // The last position is inclusive: first 100 and length 50 of 1000 bytes give "bytes
            // 100-149/1000".
            answer.headers.emplace_back(
                "Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                     std::to_string(range.first + range.length - 1) + "/" + total);
            break;
        case RangeChoice::Kind::Whole:
            break;
    }
    // Whole takes its bounds from range as well, so chooseRange must fill in first and length for
    // it.
    answer.file = std::make_shared<const FileSlice>(fd, range.first, range.length);
    return answer;
}

}  // namespace demo
