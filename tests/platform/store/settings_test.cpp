#include "platform/store/Files.h"
#include "platform/store/Settings.h"
#include "platform/util/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tarvok-settings-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "settings.json").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::string path;
};

TEST_F(SettingsTest, ValuesSurviveASaveAndReload) {
    {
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
    EXPECT_EQ(s.getString("record", "x"), "x");
}

TEST_F(SettingsTest, UnsavedChangesAreNotWritten) {
    SettingsStore a(path);
    a.setInt("k", 1);
    SettingsStore b(path);
    EXPECT_FALSE(b.has("k"));
}

TEST_F(SettingsTest, SaveIsAtomicAndOwnerOnly) {
    SettingsStore s(path);
    s.setString("amigos_token", "secreto");
    ASSERT_TRUE(s.save());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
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
    {
        std::ofstream(path) << "{\"record\": 5, \"roto\": ";
    }
    std::vector<std::string> lines;
    logging::setSink([&](logging::Level, const std::string& line) { lines.push_back(line); });
    SettingsStore s(path);
    logging::setSink(nullptr);
    EXPECT_EQ(s.getInt("record", -1), -1);
    ASSERT_EQ(lines.size(), 1u);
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
    {
        std::ofstream(path) << "[1, 2, 3]";
    }
    logging::setSink([](logging::Level, const std::string&) {});
    SettingsStore s(path);
    logging::setSink(nullptr);
    EXPECT_FALSE(s.has("0"));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(SettingsTest, WriteAtomicReplacesTheWholeFile) {
    std::string f = (dir / "x.txt").string();
    ASSERT_TRUE(files::writeAtomic(f, "una versión larga del archivo"));
    ASSERT_TRUE(files::writeAtomic(f, "corta"));
    EXPECT_EQ(files::readText(f).value_or(""), "corta");
    EXPECT_FALSE(files::readText((dir / "missing").string()).has_value());
}

} // namespace
