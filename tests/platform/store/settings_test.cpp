/*
 * Checks that the settings store keeps its values across a save and reload, and that damaged,
 * unreadable or oversized files never cost the user data. A store reads its file when it is
 * constructed, changes stay in memory, and only save writes them back. The tests therefore put a
 * file in place, open a store on it, and then inspect the store, the log and the file left on
 * disk. A corrupt file is moved aside, while one that cannot be read is left in its place and
 * saving is refused.
 */
#include "CarpetaPrueba.h"
#include "platform/store/Files.h"
#include "platform/store/Settings.h"
#include "platform/util/Log.h"

#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder and settings path. Warnings reach the log only after listen is
// called, and the sink has to be removed in TearDown because it captures the fixture.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = CarpetaDePrueba("settings");
        path = (dir / "settings.json").string();
    }
    void TearDown() override {
        logging::setSink(nullptr);
        fs::remove_all(dir);
    }
    // Collects warnings from here on.
    void listen() {
        logging::setSink([this](logging::Level, const std::string& line) { log += line + "\n"; });
    }
    // Reads the file through a plain stream, so the check does not depend on the file functions
    // being tested.
    std::string contents(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir;
    std::string path;
    std::string log;
};

TEST_F(SettingsTest, ValuesSurviveASaveAndReload) {
    {
        // The inner block ends this store before the file is opened again, so the values checked
        // below come from disk.
        SettingsStore s(path);
        s.setInt("record", 1200);
        s.setFloat("sens_mira", 1.5f);
        s.setFloat("entero", 2.0f);
        s.setString("apodo", "Ñandú Pérez");
        s.setInt("borrar", 1);
        s.remove("borrar");
        ASSERT_TRUE(s.save());
    }
    SettingsStore s(path);
    EXPECT_EQ(s.getInt("record"), 1200);
    EXPECT_FLOAT_EQ(s.getFloat("sens_mira"), 1.5f);
    EXPECT_FLOAT_EQ(s.getFloat("entero"), 2.0f); // a whole float stays a float
    EXPECT_EQ(s.getString("apodo"), "Ñandú Pérez");
    EXPECT_FALSE(s.has("borrar"));
    // Missing keys and keys of another kind give the default.
    EXPECT_EQ(s.getInt("nada", 7), 7);
    EXPECT_EQ(s.getInt("apodo", 3), 3);
    // The key exists but holds a number, which is not converted to text.
    EXPECT_EQ(s.getString("record", "x"), "x");
}

TEST_F(SettingsTest, UnsavedChangesAreNotWritten) {
    SettingsStore a(path);
    a.setInt("k", 1);
    SettingsStore b(path);
    // The second store reads the disk, where the change held in the first one's memory has not
    // arrived.
    EXPECT_FALSE(b.has("k"));
}

TEST_F(SettingsTest, SaveIsAtomicAndOwnerOnly) {
    SettingsStore s(path);
    s.setString("amigos_token", "secreto");
    ASSERT_TRUE(s.save());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask leaves only the permission bits, and 0600 means that the owner alone can read and
    // write the token.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left beside it.
    int files = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        (void)e;
        files++;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(SettingsTest, ACorruptFileIsMovedAsideAndDefaultsApply) {
    { std::ofstream(path) << "{\"record\": 5, \"roto\": "; }
    std::vector<std::string> lines;
    logging::setSink([&](logging::Level, const std::string& line) { lines.push_back(line); });
    // Loading happens in the constructor, so the sink has to be in place before this line and can
    // go right after it.
    SettingsStore s(path);
    logging::setSink(nullptr);
    EXPECT_EQ(s.getInt("record", -1), -1);
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(lines[0].rfind("[Settings] ", 0), 0u);
    bool aside = false;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("settings.json.corrupt-", 0) == 0) aside = true;
    EXPECT_TRUE(aside);
    EXPECT_FALSE(fs::exists(path));
    // The store works on from defaults and can be saved again.
    s.setInt("record", 9);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(SettingsStore(path).getInt("record"), 9);
}

TEST_F(SettingsTest, AFileThatIsNotAnObjectCountsAsCorrupt) {
    { std::ofstream(path) << "[1, 2, 3]"; }
    logging::setSink([](logging::Level, const std::string&) {});
    SettingsStore s(path);
    logging::setSink(nullptr);
    // Array positions must not be taken for keys.
    EXPECT_FALSE(s.has("0"));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(SettingsTest, WriteAtomicReplacesTheWholeFile) {
    std::string f = (dir / "x.txt").string();
    ASSERT_TRUE(files::writeAtomic(f, "una versión larga del archivo"));
    // Shorter than the first text, so writing in place without truncating would leave the old tail
    // behind it.
    ASSERT_TRUE(files::writeAtomic(f, "corta"));
    EXPECT_EQ(files::readText(f).value_or(""), "corta");
    EXPECT_FALSE(files::readText((dir / "missing").string()).has_value());
}

// What a first-time user's file looks like after some play: records and the account token.
const char* kStoredFile = "{\"record\": 1200, \"amigos_token\": \"t0k3n\", \"sens_mira\": 1.5}";

TEST_F(SettingsTest, AFileThatCannotBeReadIsNeverSavedOver) {
    // Each of these is in the settings file's place; none may be replaced, none may block or exhaust memory.
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    std::vector<Case> cases = {
        {"a directory", [](const std::string& p) { fs::create_directories(p); }},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
        {"a file above the size bound",
         [](const std::string& p) {
             std::ofstream out(p);
             // The filler alone reaches the bound, and the JSON around it takes the file past it.
             out << "{\"record\": 1, \"relleno\": \"" << std::string(SettingsStore::kMaxFileBytes, 'x') << "\"}";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears whatever the previous case left, directory or not. A link is removed itself,
        // without touching its target.
        fs::remove_all(path);
        c.make(path);
        // Looks at the link itself; following it would report the device behind it and miss a link
        // that had been replaced.
        auto before = fs::symlink_status(path).type();
        log.clear();
        listen();
        // Nothing writes to the FIFO and /dev/zero never ends, so a blocking open or an unbounded
        // read would hang the test here.
        SettingsStore s(path);
        EXPECT_TRUE(s.keepsFile());
        EXPECT_FALSE(s.has("record"));
        EXPECT_NE(log.find("[Settings] settings file " + path + " cannot be read"), std::string::npos) << log;
        // The store still accepts values in memory; only writing them over the file is refused.
        s.setInt("record", 5);
        EXPECT_FALSE(s.save());
        EXPECT_FALSE(s.save());
        logging::setSink(nullptr);
        EXPECT_EQ(fs::symlink_status(path).type(), before);
        // Two refused saves, one warning about them.
        size_t at = log.find("not saving over");
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find("not saving over", at + 1), std::string::npos) << log;
    }
}

// The store opened by a user who may not read the file (mode 000). Run as that user in a child process
// when the tests run as root, since root reads anything.
TEST_F(SettingsTest, AnUnreadableFileKeepsItsRecordsAndToken) {
    { std::ofstream(path) << kStoredFile; }
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0); // the other user may write beside it, so a save could replace it
    // Folds all the checks into one bool, because a forked child can pass its result to the parent
    // only through the exit status. Expectations that failed in the child would not be counted in
    // the parent.
    auto openAndSave = [&]() {
        logging::setSink([](logging::Level, const std::string&) {});
        SettingsStore s(path);
        s.setString("apodo", "Nuevo");
        bool saved = s.save();
        logging::setSink(nullptr);
        return !saved && s.keepsFile() && !s.has("record");
    };
    if (::geteuid() == 0) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, which skips the exit handlers and the fixture's
        // TearDown; that would delete the folder the parent still has to check.
        if (child == 0) {
            // The group goes first, because after giving up root the process may no longer change
            // it. Status 3 separates a failed switch of user from a failed check.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            ::_exit(openAndSave() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The exit status has meaning only if the child ended normally and was not killed by a
        // signal.
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 3) << "could not become an unprivileged user";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
        EXPECT_TRUE(openAndSave());
    }
    ::chmod(path.c_str(), 0600);
    EXPECT_EQ(contents(path), kStoredFile);
}

TEST_F(SettingsTest, AValueOutOfRangeLosesOnlyItsOwnKey) {
    {
        // 1e300 and -1e39 do not fit a float, and 4294967296 is 2 to the power of 32, too large
        // for an int. The null, the list, the object and the boolean are not kinds the store
        // keeps. That makes seven dropped keys. The value of minimo is the smallest int and has to
        // stay.
        std::ofstream(path) << R"({"record": 1200, "x": 1e300, "y": -1e39, "grande": 4294967296, "nulo": null,
            "lista": [1], "obj": {}, "si": true, "sens_mira": 1.5, "apodo": "Ana", "minimo": -2147483648})";
    }
    listen();
    SettingsStore s(path);
    EXPECT_FALSE(s.keepsFile());
    EXPECT_EQ(s.getInt("record"), 1200);
    EXPECT_FLOAT_EQ(s.getFloat("sens_mira"), 1.5f);
    EXPECT_EQ(s.getString("apodo"), "Ana");
    EXPECT_EQ(s.getInt("minimo"), -2147483648);
    for (const char* k : {"x", "y", "grande", "nulo", "lista", "obj", "si"}) EXPECT_FALSE(s.has(k)) << k;
    // One warning naming the dropped keys; the file itself was not moved aside.
    EXPECT_NE(log.find("7 value(s)"), std::string::npos) << log;
    EXPECT_NE(log.find("\"x\""), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(path));
    // What is saved reads back whole: no null, nothing treated as corrupt on the next start.
    ASSERT_TRUE(s.save());
    EXPECT_EQ(contents(path).find("null"), std::string::npos) << contents(path);
    log.clear();
    SettingsStore again(path);
    // The sink is still listening, so an empty log means that the saved file loaded without a
    // warning.
    EXPECT_TRUE(log.empty()) << log;
    EXPECT_EQ(again.getInt("record"), 1200);
    EXPECT_FLOAT_EQ(again.getFloat("sens_mira"), 1.5f);
}

TEST_F(SettingsTest, NonFiniteFloatsAreRefusedAndTheKeyKeepsItsValue) {
    listen();
    SettingsStore s(path);
    s.setFloat("sens_mira", 2.5f);
    // JSON cannot express infinity or NaN, so each is refused on setting and the earlier 2.5
    // stays.
    for (float bad : {INFINITY, -INFINITY, NAN}) s.setFloat("sens_mira", bad);
    s.setFloat("nuevo", NAN);
    EXPECT_FLOAT_EQ(s.getFloat("sens_mira"), 2.5f);
    EXPECT_FALSE(s.has("nuevo"));
    EXPECT_NE(log.find("non-finite"), std::string::npos);
    ASSERT_TRUE(s.save());
    EXPECT_FLOAT_EQ(SettingsStore(path).getFloat("sens_mira"), 2.5f);
}

TEST_F(SettingsTest, TextThatIsNotUtf8IsSavedInsteadOfFailing) {
    SettingsStore s(path);
    // The bytes ff and fe never occur in valid UTF-8. The save must still succeed and keep the
    // other key.
    s.setString("apodo", std::string("Ana\xff\xfe"));
    s.setInt("record", 3);
    ASSERT_TRUE(s.save());
    SettingsStore again(path);
    EXPECT_EQ(again.getInt("record"), 3);
    // Only the readable start is checked; what takes the place of the bad bytes is left open.
    EXPECT_EQ(again.getString("apodo").rfind("Ana", 0), 0u);
}

TEST_F(SettingsTest, ASaveThatCouldNotBeReadBackIsRefused) {
    { std::ofstream(path) << kStoredFile; }
    listen();
    SettingsStore s(path);
    // The value alone is as long as the largest file the store reads, so with its key and quotes
    // the result is too big.
    s.setString("enorme", std::string(SettingsStore::kMaxFileBytes, 'a'));
    EXPECT_FALSE(s.save());
    // The refusal must come before anything is written, so the old records and token are still
    // there.
    EXPECT_EQ(contents(path), kStoredFile);
    EXPECT_NE(log.find("more than the store reads back"), std::string::npos) << log;
}

TEST_F(SettingsTest, ReadFileTellsMissingFromUnreadable) {
    EXPECT_EQ(files::readFile((dir / "nada").string()).status, files::ReadStatus::Missing);
    // A missing parent folder counts as a missing file, not as an unreadable one.
    EXPECT_EQ(files::readFile((dir / "nada" / "mas").string()).status, files::ReadStatus::Missing);
    EXPECT_EQ(files::readFile(dir.string()).status, files::ReadStatus::Unreadable);
    std::string f = (dir / "diez").string();
    ASSERT_TRUE(files::writeAtomic(f, "0123456789"));
    // The bound is inclusive: ten bytes pass a limit of 10 and are refused at 9.
    EXPECT_EQ(files::readFile(f, 10).bytes, "0123456789");
    EXPECT_EQ(files::readFile(f, 9).status, files::ReadStatus::TooLarge);
    // A pseudo-file reports size 0 but has content: it is read, and the bound still holds.
    auto self = files::readFile("/proc/self/status");
    EXPECT_EQ(self.status, files::ReadStatus::Ok);
    EXPECT_NE(self.bytes.find("Pid:"), std::string::npos);
    EXPECT_EQ(files::readFile("/proc/self/status", 16).status, files::ReadStatus::TooLarge);
}

} // namespace
