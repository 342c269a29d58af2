#include <gtest/gtest.h>

#include <map>

#include "base/logging.h"
#include "download/download_impl.h"
#include "download/proxy_config.h"
#include "support/md5_hex.h"
#include "support/temp_dir.h"

namespace {

TEST(CheckMD5, MatchesEitherExpectedDigestExactly) {
    testsupport::TempDir dir;
    const std::string empty = dir.write("empty.bin", "").string();
    const std::string abc = dir.write("abc.bin", "abc").string();
    struct Case {
        std::string file, expected, extra;
        int result;
    } cases[] = {
        {empty, "d41d8cd98f00b204e9800998ecf8427e", "", 1},
        {abc, "900150983cd24fb0d6963f7d28e17f72", "", 1},
        {abc, "wrong", "900150983cd24fb0d6963f7d28e17f72", 1},
        {abc, "900150983CD24FB0D6963F7D28E17F72", "", 0},  // capitals never match
        {abc, "", "", 0},
        {abc, "900150983cd24fb0d6963f7d28e17f72 ", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CDownLoadImpl::checkMD5(c.file, c.expected, c.extra), c.result) << c.expected;
    }
}

TEST(CheckMD5, ReadsAcrossItsBlockSize) {
    testsupport::TempDir dir;
    // 2 MiB + 3 bytes: several whole read blocks and a partial one. Bytes
    // that differ from block to block show a block lost, repeated or swapped.
    std::string bytes((2 << 20) + 3, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    const std::string file = dir.write("big.bin", bytes).string();
    EXPECT_EQ(CDownLoadImpl::fileMD5(file), testsupport::md5Hex(bytes));
}

TEST(CheckMD5, MissingFileIsAMismatchAndLogged) {
    testsupport::TempDir dir;
    base::initLogging();
    testing::internal::CaptureStdout();
    EXPECT_EQ(CDownLoadImpl::checkMD5((dir / "missing.exe").string(), "", ""), 0);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(" [Error] : Error opening file " + (dir / "missing.exe").string() +
                       " ErrorCode 2"),
              std::string::npos)
        << log;
}

TEST(ProxyConfig, LogsTheProxiesWithoutCredentials) {
    const std::map<std::string, std::string> env = {
        {"http_proxy", "http://ann:s3cret@proxy.example:3128"},
        {"HTTPS_PROXY", "proxy.example:3129"},
        {"no_proxy", "localhost,127.0.0.1"},
    };
    base::initLogging();
    testing::internal::CaptureStdout();
    GetIEProxyConfig([&](const std::string& name) -> std::optional<std::string> {
        const auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional(it->second);
    });
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(" Get proxy: 1, 0"), std::string::npos) << log;
    EXPECT_NE(log.find(" Proxy info2: http=http://proxy.example:3128;https=proxy.example:3129"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" Proxy info3: localhost,127.0.0.1"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
}

}  // namespace
