// A download into a file system that fills up fails cleanly and leaves a
// state the next run, with space again, resumes to an identical file.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include "download/download_impl.h"
#include "engine_test_support.h"

namespace {
using namespace enginetest;

// A small tmpfs of our own, unmounted again whatever the test's outcome.
class SmallDisk {
  public:
    explicit SmallDisk(const std::filesystem::path& where) : m_where(where) {
        std::filesystem::create_directories(where);
        m_mounted = geteuid() == 0 && resize("3m", 0);
    }
    ~SmallDisk() {
        if (m_mounted) umount2(m_where.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    bool resize(const std::string& size, unsigned long flags = MS_REMOUNT) {
        const std::string options = "size=" + size;
        return mount("tmpfs", m_where.c_str(), "tmpfs", flags, options.c_str()) == 0;
    }

  private:
    std::filesystem::path m_where;
    bool m_mounted = false;
};

TEST(DiskFull, FailsCleanlyAndResumesOnceThereIsSpace) {
    testsupport::TempDir dir;
    SmallDisk disk(dir / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    PayloadServer server;
    ASSERT_TRUE(server.started);
    const std::string payload = randomBytes(6 * 1048576 + 1234, 5);
    const std::string url = server.publish("package.exe", payload);
    const std::string file = (dir / "disk" / "package.exe").string();
    RecordingEnvironment recorder;
    recorder.environment.limits.requestTimeout = std::chrono::milliseconds(500);
    recorder.environment.limits.stallLimit = std::chrono::milliseconds(1000);

    EXPECT_NE(CDownLoadImpl::SuperDownloadFile(url, file, recorder.environment),
              DownloadResult::Complete);
    expectResumeFileBackedByData(file, payload);

    ASSERT_TRUE(disk.resize("32m"));
    EXPECT_EQ(CDownLoadImpl::SuperDownloadFile(url, file, recorder.environment),
              DownloadResult::Complete);
    EXPECT_EQ(testsupport::fileText(file), payload);
}

}  // namespace
