// The desktop's proxy settings as a GNOME session keeps them, read through
// libproxy: GSettings' keyfile backend in a folder of the test's own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/proxy_resolver.h"
#include "support/loopback_server.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

namespace {

// libproxy turns its GNOME module on only when the session says it is GNOME;
// it reads the settings once per process, so each session is a process.
class GnomeSession {
  public:
    explicit GnomeSession(const std::string& keyfile) {
        std::filesystem::create_directories(m_dir.path() / "glib-2.0/settings");
        std::ofstream(m_dir.path() / "glib-2.0/settings/keyfile") << keyfile;
    }

    // One line per address: "<source> <proxy>,...", "-" for direct.
    std::vector<std::string> choices(const std::vector<std::string>& addresses,
                                     const std::string& desktopSession = "gnome") const {
        const auto result = testsupport::runProgram(
            QH_PROXY_CHOICE_PROGRAM, addresses,
            {{"GSETTINGS_BACKEND", "keyfile"},
             {"XDG_CONFIG_HOME", m_dir.path().string()},
             {"DESKTOP_SESSION", desktopSession},
             {"XDG_CURRENT_DESKTOP", "GNOME"},
             {"http_proxy", ""},
             {"https_proxy", ""},
             {"all_proxy", ""}},
            std::chrono::seconds(30));
        EXPECT_EQ(result.exitCode, 0);
        std::vector<std::string> lines;
        std::istringstream output(result.output);
        for (std::string line; std::getline(output, line);) lines.push_back(line);
        return lines;
    }

  private:
    testsupport::TempDir m_dir;
};

using Lines = std::vector<std::string>;

TEST(DesktopProxy, GnomeManualSettingsChooseTheProxy) {
    const GnomeSession session(
        "[system/proxy]\nmode='manual'\n"
        "[system/proxy/http]\nhost='127.0.0.1'\nport=3999\n"
        "[system/proxy/https]\nhost='127.0.0.1'\nport=3997\n");
    EXPECT_EQ(session.choices({"http://a.example/x", "https://a.example/x"}),
              (Lines{"desktop http://127.0.0.1:3999", "desktop http://127.0.0.1:3997"}));
    // Without the session's word libproxy reads no GNOME settings.
    EXPECT_EQ(session.choices({"http://a.example/x"}, ""), Lines{"desktop -"});
}

TEST(DesktopProxy, GnomeWithoutAProxyGoesDirect) {
    const GnomeSession session("[system/proxy]\nmode='none'\n");
    EXPECT_EQ(session.choices({"http://a.example/x"}), Lines{"desktop -"});
}

TEST(DesktopProxy, APacFileGivesAListTriedInOrder) {
    testsupport::LoopbackServer pac;
    pac.server().Get("/proxy.pac", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "function FindProxyForURL(url, host) {\n"
            "  if (host == 'inside.example') return 'DIRECT';\n"
            "  return 'PROXY 127.0.0.1:3998; DIRECT';\n"
            "}\n",
            "application/x-ns-proxy-autoconfig");
    });
    ASSERT_TRUE(pac.start());
    const GnomeSession session("[system/proxy]\nmode='auto'\nautoconfig-url='" +
                               pac.url("/proxy.pac") + "'\n");
    EXPECT_EQ(session.choices({"http://a.example/x", "http://inside.example/x"}),
              (Lines{"desktop http://127.0.0.1:3998,-", "desktop -"}));
}

TEST(ProxyAddress, AnAccountIsNeverShown) {
    const struct {
        const char* proxy;
        bool account;
        const char* shown;
    } cases[] = {
        {"http://proxy:3128", false, "http://proxy:3128"},
        {"http://ann:s3cret@proxy:3128", true, "http://proxy:3128"},
        {"http://ann:pa/ss?w#rd@proxy:3128", true, "http://proxy:3128"},
        {"ann:s3cret@proxy:3128", true, "proxy:3128"},
        {"", false, "direct"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::proxyCarriesAccount(c.proxy), c.account) << c.proxy;
        EXPECT_EQ(base::proxyForLog(c.proxy), c.shown) << c.proxy;
    }
}

TEST(LibproxyAnswers, BecomeLibcurlProxies) {
    const struct {
        const char* libproxy;
        std::optional<std::string> curl;
    } cases[] = {
        {"direct://", ""},
        {"http://p:3128", "http://p:3128"},
        {"https://p:3129", "https://p:3129"},
        {"socks://p:1080", "socks5://p:1080"},
        {"socks5://p:1080", "socks5://p:1080"},
        {"ftp://p:21", std::nullopt},
        {"wpad://", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(base::curlProxyFromLibproxy(c.libproxy), c.curl) << c.libproxy;
}

}  // namespace
