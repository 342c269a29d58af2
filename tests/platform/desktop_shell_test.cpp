// Web addresses and files handed to the desktop: a stand-in xdg-open on
// PATH records what it gets; a stand-in file manager listens on a private
// session bus.
#include "platform/desktop_shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "support/bus_service.h"
#include "support/file_text.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// PATH and the session bus changed for one test, restored afterwards.
class Environment {
  public:
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned. The final 1 makes setenv replace an existing value.
    Environment(const std::string& name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name.c_str())) m_old = old;
        setenv(name.c_str(), value.c_str(), 1);
    }
    // An empty m_old means the variable was not set, which differs from being set to an empty
    // string, so it is removed again.
    ~Environment() {
        if (m_old) {
            setenv(m_name.c_str(), m_old->c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }

  private:
    std::string m_name;
    std::optional<std::string> m_old;
};

class DesktopShell : public testing::Test {
  protected:
    // The script appends each argument on a line of its own, so an address split in two would show
    // as two lines. The owner permissions make it executable.
    DesktopShell() {
        const fs::path opener = dir / "bin" / "xdg-open";
        dir.write("bin/xdg-open",
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + (dir / "opened").string() + "\"\n");
        fs::permissions(opener, fs::perms::owner_all);
    }
    std::string opened() const { return testsupport::fileText(dir / "opened"); }

    testsupport::TempDir dir;
    Environment path{"PATH", (dir / "bin").string()};
};

TEST_F(DesktopShell, OnlyWebAddressesAreOpened) {
    EXPECT_TRUE(platform::openWebAddress("https://www.quornhaven.com/oskra?a=1&b=2"));
    EXPECT_TRUE(platform::openWebAddress("http://example.com/"));
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "",
                                "HTTPS://upper.case/"}) {
        EXPECT_FALSE(platform::openWebAddress(refused)) << refused;
    }
    EXPECT_EQ(opened(), "https://www.quornhaven.com/oskra?a=1&b=2\nhttp://example.com/\n");
}

TEST_F(DesktopShell, WithoutAFileManagerTheFolderOpens) {
    // No socket exists at this address, so the call falls back to opening the parent folder:
    // ".../Desktop/oskra 1.0.apk" leads to ".../Desktop".
    Environment noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "none").string());
    EXPECT_TRUE(platform::showInFileManager(dir / "Desktop" / "oskra 1.0.apk"));
    EXPECT_EQ(opened(), (dir / "Desktop").string() + "\n");
}

// org.freedesktop.FileManager1 as far as ShowItems goes.
class FakeFileManager {
  public:
    bool start(const std::string& address) {
        // "ass" is an array of URIs followed by one more string; showItems reads only the array.
        static constexpr sd_bus_vtable kVtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("ShowItems", "ass", "", showItems, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END};
        if (!m_service.connect(address, "org.freedesktop.FileManager1") ||
            !m_service.serve("/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
                             kVtable, this)) {
            return false;
        }
        m_service.run();
        return true;
    }
    // Does not wait: showItems records the URIs before it replies, so a caller that has the reply
    // finds them here.
    std::vector<std::string> shown() {
        std::lock_guard lock(m_lock);
        return m_shown;
    }

  private:
    static int showItems(sd_bus_message* call, void* data, sd_bus_error*) {
        auto& self = *static_cast<FakeFileManager*>(data);
        char** uris = nullptr;
        if (sd_bus_message_read_strv(call, &uris) < 0) return -EINVAL;
        {
            std::lock_guard lock(self.m_lock);
            for (char** uri = uris; uri && *uri; ++uri) self.m_shown.emplace_back(*uri);
        }
        // The array and its strings were allocated for the caller; they are freed after the lock
        // is released.
        for (char** uri = uris; uri && *uri; ++uri) std::free(*uri);
        std::free(uris);
        return sd_bus_reply_method_return(call, "");
    }

    std::mutex m_lock;
    std::vector<std::string> m_shown;
    testsupport::BusService m_service;  // last: its thread calls showItems
};

TEST_F(DesktopShell, TheFileManagerShowsTheFileSelected) {
    testsupport::PrivateBus bus;
    if (!bus.failure().empty()) GTEST_SKIP() << bus.failure();
    FakeFileManager manager;
    ASSERT_TRUE(manager.start(bus.address()));
    Environment session("DBUS_SESSION_BUS_ADDRESS", bus.address());
    EXPECT_TRUE(platform::showInFileManager("/home/ann/Desktop/oskra 1.0.apk"));
    EXPECT_EQ(manager.shown(),
              std::vector<std::string>{"file:///home/ann/Desktop/oskra%201.0.apk"});
    // An empty record shows that the folder was not opened as well.
    EXPECT_EQ(opened(), "");
}

TEST(FileUri, EncodesEverythingButThePlainCharacters) {
    // The slashes stay, while a space, '#' and '%' become %20, %23 and %25.
    EXPECT_EQ(platform::fileUri("/a/b c/d#e%f.apk"), "file:///a/b%20c/d%23e%25f.apk");
    // Encoding works on UTF-8 bytes, so one letter gives two escapes: Ü is C3 9C and becomes
    // %C3%9C.
    EXPECT_EQ(platform::fileUri("/Ünïcode/ok-_.~"), "file:///%C3%9Cn%C3%AFcode/ok-_.~");
}

}  // namespace
