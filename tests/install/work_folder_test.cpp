// The work folder's choice: which candidate wins when folders are refused,
// over scripted folder checks, then over real folders of a test user.
#include "install/work_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "support/log_lines.h"
#include "support/noexec_mount.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using install::FolderRefusal;
using install::WorkFolderChoice;
using platform::FolderCheck;
using testing::ElementsAreArray;

// Pins the order in which a work folder is picked and what is reported about each candidate passed
// over. Scripted checks feed a chooser built from a set of roots; its choice carries the folder
// and the refusals in the order they were met, and the helpers below turn those into short texts
// that can be compared as a list. The expected order is the temp folder, the cache's temp folder,
// a fresh folder in the cache, then fresh ones in /var/tmp and /tmp. The second half runs the
// chooser with its own checks over real folders, with the shared root replaced so that the
// system's are left alone.
const std::string kBase = "Brevantio_oskra";
// These three paths are just keys for the scripted checks, so nothing has to exist on disk.
// kCacheTemp lies below kCache, which matters for the noexec cases: a mount at kCache covers
// kCacheTemp too.
const fs::path kTemp = "/run/user-tmp";
const fs::path kCacheTemp = "/home/u/.cache/quornhaven/tmp";
const fs::path kCache = "/home/u/.cache";

// Folders are usable unless the script says otherwise; a fresh folder is
// root + prefix + "1".
struct ScriptedFolders {
    // Matched by exact path: refusing kCacheTemp says nothing about kCacheTemp / kBase, so a test
    // that refuses the parent shows that the chooser looks at the parent itself.
    std::map<fs::path, FolderCheck> refused;  // by folder, or by root for fresh folders
    // Unlike the refusals, an entry here covers the folder and everything below it.
    std::set<fs::path> noPrograms;            // folders on noexec file systems

    // The three callbacks hold a pointer to this object, not a copy. It has to outlive the
    // chooser, and a change made to the maps later is seen by the next choice; the test of keep()
    // relies on that.
    install::FolderChecks checks() const {
        return {[this](const fs::path& folder) { return verdict(folder); },
                [this](const fs::path& root, const std::string& prefix) {
                    // A fixed suffix stands where a real run has an unpredictable one, so the
                    // expected path can be written down: kCache with the prefix "quornhaven-"
                    // gives /home/u/.cache/quornhaven-1.
                    const fs::path folder = root / (prefix + "1");
                    const FolderCheck rootCheck = verdict(root);
                    // A refused root is reported under its own path, since no folder was made in
                    // it. With kCache refused the text names /home/u/.cache; with just the new
                    // folder refused it names /home/u/.cache/quornhaven-1.
                    if (!rootCheck.usable()) return platform::FreshFolder{root, rootCheck};
                    return platform::FreshFolder{folder, verdict(folder)};
                },
                [this](const fs::path& folder) {
                    for (const fs::path& mount : noPrograms) {
                        // The added slash keeps a mount from covering a sibling whose name merely
                        // begins the same: /var/tmp covers /var/tmp/quornhaven-1 but not
                        // /var/tmpfiles.
                        if (folder == mount || folder.string().starts_with(mount.string() + "/"))
                            return false;
                    }
                    return true;
                }};
    }
    // A folder the script doesn't name gets a default FolderCheck, which counts as usable.
    FolderCheck verdict(const fs::path& folder) const {
        const auto found = refused.find(folder);
        return found == refused.end() ? FolderCheck{} : found->second;
    }
};

// The shared roots are left at their default, which the expected lists below show to be /var/tmp
// and then /tmp. Without a temp folder the first candidate is the one in kCacheTemp.
install::WorkFolderRoots roots(bool withTempDir = true) {
    install::WorkFolderRoots r;
    if (withTempDir) r.temp = kTemp;
    r.cacheTemp = kCacheTemp;
    r.cache = kCache;
    return r;
}

// One text for each refusal, in the order the chooser recorded them: folder, number of the reason,
// and the owner where the reason is OtherOwner. kRootOwned on /a gives "/a 3 uid 0". Order counts,
// because the texts are compared element by element.
std::vector<std::string> refusals(const WorkFolderChoice& choice) {
    std::vector<std::string> texts;
    for (const auto& r : choice.refused) {
        texts.push_back(
            r.folder.string() + " " + std::to_string(static_cast<int>(r.check.refusal)) +
            (r.check.refusal == FolderRefusal::OtherOwner ? " uid " + std::to_string(r.check.owner)
                                                          : ""));
    }
    return texts;
}

// The same number that refusals() prints, so expected texts follow the enum if it is renumbered.
// The texts with a literal " 3 uid " don't: they hold OtherOwner to the value 3.
std::string why(FolderRefusal refusal) {
    return std::to_string(static_cast<int>(refusal));
}

// The second value is the owner's uid, which refusals() and the log both print for this reason.
const FolderCheck kRootOwned{FolderRefusal::OtherOwner, 0};
const FolderCheck kOpen{FolderRefusal::OpenToOthers};
const FolderCheck kNotAFolder{FolderRefusal::NotAFolder};
const FolderCheck kCannotCreate{FolderRefusal::CannotCreate};

// Each row scripts its refusals, then names the folder that must win and the full list of those
// passed over before it. A candidate that is missing from the list, or listed twice, fails the row
// just as a wrong winner does.
TEST(WorkFolderChoice, TheFirstUsableCandidateWins) {
    const std::string open = why(FolderRefusal::OpenToOthers);
    const std::string create = why(FolderRefusal::CannotCreate);
    const std::string noPrograms = why(FolderRefusal::NoPrograms);
    const std::string tempFolder = (kTemp / kBase).string();
    const std::string cacheFolder = (kCacheTemp / kBase).string();
    const struct {
        const char* what;
        ScriptedFolders folders;
        bool withTempDir;
        // True asks for a folder programs can run in. The same noexec temp folder is refused with
        // true and chosen with false.
        bool forPrograms;
        // Empty when no candidate is usable.
        fs::path chosen;
        std::vector<std::string> refused;
    } cases[] = {
        {"the regular folder", {}, true, true, kTemp / kBase, {}},
        {"a regular folder left to root",
         {{{kTemp / kBase, kRootOwned}}, {}},
         true,
         true,
         kCacheTemp / kBase,
         {tempFolder + " 3 uid 0"}},
        {"a link in the regular folder's place",
         {{{kTemp / kBase, kNotAFolder}}, {}},
         true,
         true,
         kCacheTemp / kBase,
         {tempFolder + " " + why(FolderRefusal::NotAFolder)}},
        {"after sudo: the cache's temp folder is root's",
         {{{kCacheTemp, kRootOwned}}, {}},
         false,
         true,
         kCache / "quornhaven-1",
         {kCacheTemp.string() + " 3 uid 0"}},
        {"a home where every folder comes out 0777",
         {{{kTemp / kBase, kOpen},
           {kCacheTemp, kOpen},
           {kCache / "quornhaven-1", kOpen},
           {"/var/tmp/quornhaven-1", kOpen}},
          {}},
         true,
         true,
         "/tmp/quornhaven-1",
         {tempFolder + " " + open, kCacheTemp.string() + " " + open,
          (kCache / "quornhaven-1").string() + " " + open, "/var/tmp/quornhaven-1 " + open}},
        {"a noexec temp folder for an installer",
         {{}, {kTemp}},
         true,
         true,
         kCacheTemp / kBase,
         {tempFolder + " " + noPrograms}},
        {"a noexec temp folder for a download only", {{}, {kTemp}}, true, false, kTemp / kBase, {}},
        {"noexec everywhere but /tmp",
         {{}, {kTemp, kCache, "/var/tmp"}},
         true,
         true,
         "/tmp/quornhaven-1",
         {tempFolder + " " + noPrograms, kCacheTemp.string() + " " + noPrograms,
          (kCache / "quornhaven-1").string() + " " + noPrograms,
          "/var/tmp/quornhaven-1 " + noPrograms}},
        {"nothing usable",
         {{{kTemp / kBase, kRootOwned},
           {kCacheTemp / kBase, kCannotCreate},
           {kCache, kCannotCreate},
           {"/var/tmp", kCannotCreate},
           {"/tmp", kCannotCreate}},
          {}},
         true,
         true,
         "",
         {tempFolder + " 3 uid 0", cacheFolder + " " + create, kCache.string() + " " + create,
          "/var/tmp " + create, "/tmp " + create}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The row's folders outlive the chooser, whose callbacks point into them.
        const install::WorkFolderChooser chooser(roots(c.withTempDir), c.folders.checks());
        const WorkFolderChoice choice = chooser.choose(kBase, c.forPrograms);
        EXPECT_EQ(choice.folder, c.chosen);
        EXPECT_THAT(refusals(choice), ElementsAreArray(c.refused));
    }
}

// The choice with no folder still has to explain itself. Five candidates are refused, the first
// for another reason than the rest, so the assertion can tell the first refusal from the last.
TEST(WorkFolderChoice, WithoutAFolderTheUserHearsOfTheFirstOneTried) {
    ScriptedFolders folders;
    // The two literals are wrapped in fs::path because a braced list in a range-for needs elements
    // of one type.
    for (const fs::path& refused :
         {kTemp / kBase, kCacheTemp, kCache, fs::path("/var/tmp"), fs::path("/tmp")})
        folders.refused[refused] = kCannotCreate;
    // Replaces the reason set by the loop, so that the first candidate alone is OtherOwner.
    folders.refused[kTemp / kBase] = kRootOwned;
    const auto choice = install::WorkFolderChooser(roots(), folders.checks()).choose(kBase, true);
    ASSERT_TRUE(choice.folder.empty());
    EXPECT_EQ(choice.firstRefusal().folder, kTemp / kBase);
    EXPECT_EQ(choice.firstRefusal().check.refusal, FolderRefusal::OtherOwner);
    // With an empty list there is no first refusal to return; the answer is then CannotCreate.
    EXPECT_EQ(WorkFolderChoice{}.firstRefusal().check.refusal, FolderRefusal::CannotCreate);
}

// keep() is given an earlier choice and goes back to choosing when that folder is refused. The
// test walks through three states: still usable, refused with a better candidate back in play, and
// a regular folder that a new choice would meet again.
TEST(WorkFolderChoice, AFolderChosenBeforeIsKeptWhileItIsUsable) {
    // With both regular places refused, the first choice has to be a fresh folder, the kind that a
    // repeated choice would make anew.
    ScriptedFolders folders{{{kTemp / kBase, kRootOwned}, {kCacheTemp, kRootOwned}}, {}};
    const install::WorkFolderChooser chooser(roots(), folders.checks());
    const WorkFolderChoice first = chooser.choose(kBase, true);
    ASSERT_EQ(first.folder, kCache / "quornhaven-1");

    // A fresh folder is not made again for every run: that would lose what
    // the last run left to resume.
    const WorkFolderChoice again = chooser.keep(first, kBase, true);
    EXPECT_EQ(again.folder, first.folder);
    // The two candidates refused in the first round are still refused, so an empty list shows that
    // they weren't asked again.
    EXPECT_TRUE(again.refused.empty());

    // Once it is refused, a new choice follows its refusal.
    folders.refused[first.folder] = kOpen;
    // The chooser sees this at once through its callbacks. The temp folder stays refused, so the
    // new choice passes it and stops at the cache's temp folder, ahead of a fresh one.
    folders.refused.erase(kCacheTemp);
    const WorkFolderChoice moved = chooser.keep(first, kBase, true);
    EXPECT_EQ(moved.folder, kCacheTemp / kBase);
    EXPECT_THAT(refusals(moved),
                ElementsAreArray({first.folder.string() + " " + why(FolderRefusal::OpenToOthers),
                                  (kTemp / kBase).string() + " 3 uid 0"}));

    // A regular folder refused again is named once.
    const WorkFolderChoice regular{kTemp / kBase, {}};
    // The kept folder is also the first candidate of the new choice and is refused in both roles,
    // yet the list has one entry.
    EXPECT_THAT(refusals(chooser.keep(regular, kBase, true)),
                ElementsAreArray({(kTemp / kBase).string() + " 3 uid 0"}));
}

// Covers the wording for the five reasons, with the uid given for a folder of another owner, and
// the line for the folder that was chosen.
TEST(WorkFolderChoice, TheLogSaysWhyAFolderWasPassedOver) {
    const WorkFolderChoice choice{"/var/tmp/quornhaven-abc123",
                                  {{kCacheTemp, kRootOwned},
                                   {kCache / "quornhaven-x", {FolderRefusal::NoPrograms}},
                                   {"/a", kOpen},
                                   {"/b", kNotAFolder},
                                   {"/c", kCannotCreate}}};
    // Made before the call, so that it is there when the lines are written.
    testsupport::LogLines log;
    install::logWorkFolderChoice(choice);
    EXPECT_TRUE(log.has(" Work folder refused: " + kCacheTemp.string() + " (owned by uid 0)"));
    EXPECT_TRUE(log.has(" Work folder refused: " + (kCache / "quornhaven-x").string() +
                        " (programs cannot run there)"));
    EXPECT_TRUE(log.has(" Work folder refused: /a (others can write it)"));
    EXPECT_TRUE(log.has(" Work folder refused: /b (not a folder)"));
    EXPECT_TRUE(log.has(" Work folder refused: /c (cannot be created)"));
    EXPECT_TRUE(log.has(" Work folder: /var/tmp/quornhaven-abc123"));
}

// Real folders: a test user whose home and temp folder lie in a fresh folder.
class RealWorkFolder : public testing::Test {
  protected:
    // Home is left out on purpose: the chooser has to make the folders below it. The shared folder
    // gets mode 1777, writable by everyone but sticky, and is accepted as a root, while a cache
    // folder with plain 0777 is refused.
    RealWorkFolder() {
        fs::create_directories(dir / "tmp");
        fs::create_directories(dir / "shared");
        fs::permissions(dir / "shared", fs::perms::all | fs::perms::sticky_bit,
                        fs::perm_options::replace);
    }
    // The lookup keeps its own copy of the variables, since the local map is gone once this
    // returns. Names other than HOME and TMPDIR come back unset, so the environment of the machine
    // running the test has no say.
    platform::UserFolders folders(bool withTempDir = true) const {
        std::map<std::string, std::string> env{{"HOME", (dir / "home").string()}};
        if (withTempDir) env["TMPDIR"] = (dir / "tmp").string();
        return platform::UserFolders([env](const std::string& name) -> std::optional<std::string> {
            const auto found = env.find(name);
            if (found == env.end()) return std::nullopt;
            return found->second;
        });
    }
    WorkFolderChoice choose(bool withTempDir = true) const {
        install::WorkFolderRoots r = install::workFolderRoots(folders(withTempDir));
        // Keeps the test out of the real /var/tmp and /tmp, and leaves one shared candidate
        // instead of two.
        r.shared = {dir / "shared"};
        // No checks are passed here, so the chooser uses its own on the real folders.
        return install::WorkFolderChooser(r).choose(kBase, true);
    }
    fs::path cacheTemp() const { return dir / "home" / ".cache" / "quornhaven" / "tmp"; }

    testsupport::TempDir dir;
};

TEST_F(RealWorkFolder, AnOpenTempFolderGivesWayToTheCachesOwn) {
    fs::create_directory(dir / "tmp" / kBase);
    // Set explicitly because the umask takes bits away from the mode a new folder gets.
    fs::permissions(dir / "tmp" / kBase, fs::perms::all, fs::perm_options::replace);
    const WorkFolderChoice choice = choose();
    EXPECT_EQ(choice.folder, cacheTemp() / kBase);
    // The temp folder is reported by its resolved path, so the expected text resolves it as well.
    EXPECT_THAT(refusals(choice),
                ElementsAreArray({fs::canonical(dir / "tmp").string() + "/" + kBase + " " +
                                  why(FolderRefusal::OpenToOthers)}));
    // Left as it was: not ours to mend.
    EXPECT_EQ(fs::status(dir / "tmp" / kBase).permissions(), fs::perms::all);
    // The chosen folder is 0700, closed to group and others.
    EXPECT_EQ(fs::status(choice.folder).permissions(), fs::perms::owner_all);
    // The same folder next time, so that a download can resume.
    EXPECT_EQ(choose().folder, choice.folder);
}

TEST_F(RealWorkFolder, WithoutTmpdirTheCachesTempFolderIsTriedOnce) {
    const WorkFolderChoice choice = choose(/*withTempDir=*/false);
    // canonical() throws for a path that doesn't exist, so it can be called only after choose()
    // has made the folder.
    EXPECT_EQ(choice.folder, fs::canonical(cacheTemp()) / kBase);
    EXPECT_TRUE(choice.refused.empty());
}

// The cache's temp folder belongs to another user while the one inside it is still the runner's
// own. The refusal names the parent, so a good folder in a foreign parent is not enough, and the
// next candidate is a fresh folder in the cache.
TEST_F(RealWorkFolder, AfterARootRunAFreshFolderOfTheUsersOwnIsMade) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder away";
    fs::create_directories(cacheTemp() / kBase);
    ASSERT_EQ(chown(cacheTemp().c_str(), 65534, 65534), 0);
    const WorkFolderChoice choice = choose(/*withTempDir=*/false);
    EXPECT_THAT(refusals(choice), ElementsAreArray({cacheTemp().string() + " 3 uid 65534"}));
    // ASSERT, since the checks after it make sense only for a folder in the cache.
    ASSERT_EQ(choice.folder.parent_path(), dir / "home" / ".cache");
    EXPECT_TRUE(choice.folder.filename().string().starts_with("quornhaven-"));
    EXPECT_EQ(fs::status(choice.folder).permissions(), fs::perms::owner_all);
}

TEST_F(RealWorkFolder, AnInstallerPassesOverANoexecTempFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a noexec file system needs root";
    // Removes the empty folder made by the fixture, so that the mount can set up its own at the
    // same path.
    fs::remove(dir / "tmp");
    // A local of the test, so it is destroyed before the fixture's dir, in which it is mounted.
    const testsupport::NoexecMount noexec(dir / "tmp");
    if (!noexec.mounted()) GTEST_SKIP() << "this system lets no tmpfs be mounted here";
    const WorkFolderChoice choice = choose();
    EXPECT_EQ(choice.folder, cacheTemp() / kBase);
    EXPECT_THAT(refusals(choice), ElementsAreArray({(fs::canonical(dir / "tmp") / kBase).string() +
                                                    " " + why(FolderRefusal::NoPrograms)}));
}

// As on a home whose file system has no modes: every folder shows 0777.
TEST_F(RealWorkFolder, AHomeOpenToOthersLeavesTheSharedFolder) {
    const fs::path cache = dir / "home" / ".cache";
    // The cache comes last because creating its temp folder creates it too. What lies between the
    // two keeps its ordinary mode.
    for (const fs::path& folder : {dir / "tmp" / kBase, cacheTemp(), cache}) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
    }
    const WorkFolderChoice choice = choose();
    ASSERT_EQ(choice.folder.parent_path(), dir / "shared");
    EXPECT_EQ(fs::status(choice.folder).permissions(), fs::perms::owner_all);
    // Nothing was made in a folder others may write.
    EXPECT_THAT(refusals(choice),
                ElementsAreArray({fs::canonical(dir / "tmp").string() + "/" + kBase + " " +
                                      why(FolderRefusal::OpenToOthers),
                                  cacheTemp().string() + " " + why(FolderRefusal::OpenToOthers),
                                  cache.string() + " " + why(FolderRefusal::OpenToOthers)}));
    // The refusal came from the parent's mode, before a folder was made inside it.
    EXPECT_FALSE(fs::exists(cacheTemp() / kBase));
}

}  // namespace
