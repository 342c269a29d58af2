/*
 * Checks the registration of a program in the firewall's list of authorized applications, which is
 * kept in a registry database. Each test prepares the store, runs the registration through the
 * fixture and compares three things: the printed text, the result and the record left behind.
 * Failures come from real obstacles, such as a file in place of a folder or database triggers that
 * reject inserts. The result is -1 when the profile cannot be opened, while later failures are
 * only printed and still give 0.
 */
#include "install/firewall_registration.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kImage = "/opt/Quornhaven/Setup";

class FirewallRegistration : public ::testing::Test {
  protected:
    // Runs the registration and returns what it printed.
    std::string registerImage(const std::string& image, const platform::Registry& target) {
        // open_memstream keeps the buffer and size up to date only on a flush or close, so the
        // text is copied after fclose. The buffer belongs to the caller and is freed here.
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&buffer, &size);
        if (out == nullptr) ADD_FAILURE() << "open_memstream failed";
        // ADD_FAILURE does not leave the function, and the fatal assertions cannot be used where a
        // value is returned, so the return is written out.
        if (out == nullptr) return "";
        result = install::RegisterWithFirewall(image, target, out);
        std::fclose(out);
        std::string printed(buffer, size);
        std::free(buffer);
        return printed;
    }
    std::string registerImage(const std::string& image) { return registerImage(image, store); }

    void presetRecord(const std::string& image, const std::string& record) {
        ASSERT_TRUE(
            store.createKey(install::kAuthorizedApplicationsKey)->writeString(image, record));
    }
    // nullopt covers both a missing list and a missing record, whereas a record that is present
    // but empty gives an empty string.
    std::optional<std::string> record(const std::string& image) const {
        const auto list = store.openKey(install::kAuthorizedApplicationsKey);
        return list ? list->readString(image) : std::nullopt;
    }

    // Makes the store refuse some inserts from now on, the way a store on a
    // failing disk would.
    void rejectInserts(const std::string& trigger) {
        // A second connection to the same file is enough, because a trigger is stored in the
        // database and applies to the registry's own inserts too. The table it names must already
        // exist, so the tests create a key first.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.databaseFile().c_str(), &db), SQLITE_OK);
        const int rc = sqlite3_exec(db, trigger.c_str(), nullptr, nullptr, nullptr);
        // The message belongs to the connection and has to be copied before the close; asserting
        // after the close means a failure leaves no connection open.
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    testsupport::TempDir dir;
    platform::Registry store{dir / "machine.db"};
    // A value the registration does not return in these tests, so a result that was never set
    // cannot pass for 0 or -1.
    int result = 1234;
};

// A record reads image path, scope, state and display name, separated by colons.
const std::string kAdded = std::string(kImage) + ":*:Enabled:Quornhaven_steup1.0.0.1";

TEST_F(FirewallRegistration, AnAbsentEntryIsAddedOnceEnabled) {
    EXPECT_EQ(registerImage(kImage),
              "Authorized application /opt/Quornhaven/Setup is disabled in the firewall.\n"
              "Authorized application /opt/Quornhaven/Setup is now enabled in the firewall.\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(record(kImage), kAdded);

    // The second run finds the record enabled and prints a single line; nothing is added again.
    EXPECT_EQ(registerImage(kImage),
              "Authorized application /opt/Quornhaven/Setup is enabled in the firewall.\n");
    EXPECT_EQ(result, 0);
}

TEST_F(FirewallRegistration, ExistingRecords) {
    const std::string image = kImage;
    // An enabled record stays as it is, even with another or an empty display name. A disabled one
    // is replaced as a whole, so "Other rule" gives way to the registration's own name. A record
    // that cannot be read as this image with scope * is reported with 0x8000ffff and left alone.
    const struct {
        std::string record;
        std::string printed;
        std::string recordAfter;
    } cases[] = {
        {image + ":*:Enabled:Other rule",
         "Authorized application /opt/Quornhaven/Setup is enabled in the firewall.\n",
         image + ":*:Enabled:Other rule"},
        {image + ":*:Enabled:",
         "Authorized application /opt/Quornhaven/Setup is enabled in the "
         "firewall.\n",
         image + ":*:Enabled:"},
        {image + ":*:Disabled:Other rule",
         "Authorized application /opt/Quornhaven/Setup is disabled in the firewall.\n"
         "Authorized application /opt/Quornhaven/Setup is now enabled in the firewall.\n",
         kAdded},
        {"garbage",
         "get_Enabled failed: 0x8000ffff\nWindowsFirewallAppIsEnabled failed: 0x8000ffff\n",
         "garbage"},
        {"", "get_Enabled failed: 0x8000ffff\nWindowsFirewallAppIsEnabled failed: 0x8000ffff\n",
         ""},
        // Another program's record under this name is no statement about this one.
        {image + "2:*:Enabled:x",
         "get_Enabled failed: 0x8000ffff\nWindowsFirewallAppIsEnabled failed: 0x8000ffff\n",
         image + "2:*:Enabled:x"},
        {image + ":LocalSubNet:Enabled:x",
         "get_Enabled failed: 0x8000ffff\nWindowsFirewallAppIsEnabled failed: 0x8000ffff\n",
         image + ":LocalSubNet:Enabled:x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        presetRecord(image, c.record);
        EXPECT_EQ(registerImage(image), c.printed);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(record(image), c.recordAfter);
    }
}

TEST_F(FirewallRegistration, AnEmptyImagePathIsNeverAdded) {
    EXPECT_EQ(registerImage(""),
              "Authorized application  is disabled in the firewall.\n"
              "put_ProcessImageFileName failed: 0x80070057\n");
    EXPECT_EQ(result, 0);
    // The list has been created by now, but no value with an empty name was put into it.
    EXPECT_EQ(store.openKey(install::kAuthorizedApplicationsKey)->valueNames().size(), 0u);
}

TEST_F(FirewallRegistration, AStoreThatCannotBeOpenedFailsTheProfile) {
    dir.write("blocker", "a file where the store's folder would be");
    // The parent of the database path is an ordinary file, so the database can be neither opened
    // nor created.
    const platform::Registry unwritable(dir / "blocker" / "machine.db");
    EXPECT_EQ(registerImage(kImage, unwritable),
              "get_CurrentProfile failed: 0x80004005\n"
              "WindowsFirewallInitialize failed: 0x80004005\n");
    EXPECT_EQ(result, -1);
}

TEST_F(FirewallRegistration, AListThatCannotBeCreatedSkipsTheAuthorisation) {
    // The profile key is made before the trigger, so opening the profile succeeds and only the
    // insert of the list below it is rejected.
    ASSERT_TRUE(store.createKey(install::kFirewallProfileKey));
    rejectInserts(
        "CREATE TRIGGER no_list BEFORE INSERT ON keys WHEN NEW.name = 'AuthorizedApplications' "
        "BEGIN SELECT RAISE(ABORT, 'rejected'); END;");
    EXPECT_EQ(registerImage(kImage),
              "get_AuthorizedApplications failed: 0x80004005\n"
              "WindowsFirewallAppIsEnabled failed: 0x80004005\n");
    EXPECT_EQ(result, 0);
}

TEST_F(FirewallRegistration, ARejectedWriteIsReported) {
    // With the list already present only the write of the record can fail. The missing entry is
    // still reported as disabled, then Add fails and the "now enabled" line does not appear.
    ASSERT_TRUE(store.createKey(install::kAuthorizedApplicationsKey));
    rejectInserts(
        "CREATE TRIGGER no_values BEFORE INSERT ON key_values "
        "BEGIN SELECT RAISE(ABORT, 'rejected'); END;");
    EXPECT_EQ(registerImage(kImage),
              "Authorized application /opt/Quornhaven/Setup is disabled in the firewall.\n"
              "Add failed: 0x80004005\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(record(kImage), std::nullopt);
}

}  // namespace
