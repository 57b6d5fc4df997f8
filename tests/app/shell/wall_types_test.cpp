/*
 * Checks how the list of wall types is stored as JSON in the configuration folder and read back.
 * The fixture points APPDATA at a fresh temporary folder and works out the expected file path
 * itself, so the tests can compare it with the path the module finds. They either save a list
 * through the module or write raw bytes, then look at the loaded list and at the disk. A file that
 * cannot be used shows up as an empty list, while a failed save returns an error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/shell/wall_types.h"
#include "platform/dirs.h"
#include "platform/files.h"

namespace fs = std::filesystem;
namespace wall_types = veriroz_razad::wall_types;
using razad_shared::walltype::WallType;

namespace {

// A temporary APPDATA whose configuration folder does not exist yet; the other variables that
// could name a configuration folder are cleared.
class WallTypesFile : public ::testing::Test {
protected:
    // The folder below the root is deliberately not made here, because the first test expects
    // saving to create it.
    void SetUp() override {
        auto dir = razad_platform::make_private_temp_dir();
        ASSERT_TRUE(dir.ok());
        root_ = *dir;
        ::setenv("APPDATA", root_.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        file_ = root_ / "VeRiroz Razad" / "wall_types.json";
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(std::string_view bytes) {
        // Opening the stream does not create folders, and a failed open would go unnoticed.
        fs::create_directories(file_.parent_path());
        std::ofstream(file_, std::ios::binary) << bytes;
    }

    static std::vector<WallType> sample() {
        WallType a;
        a.id = "eigen";
        a.name = "Eigene Wand „Süd“";
        a.color = {1, 2, 3};
        a.attenuation_db = 7.25;
        a.reflection_db = 4;
        a.base = razad_shared::model::WallMaterial::Brick;
        // Colour, reflection and base carry over from the first entry. The first keeps the
        // defaults of builtin, opening and hatch while the second sets them, so a round trip
        // covers both.
        WallType b = a;
        b.id = "sia-beton";
        b.name = "Beton";
        b.attenuation_db = 14;
        b.builtin = true;
        b.opening = razad_shared::walltype::Opening::Door;
        b.hatch = razad_shared::walltype::Hatch::Dots;
        return {a, b};
    }

    fs::path root_;
    fs::path file_;
};

}  // namespace

TEST_F(WallTypesFile, SaveCreatesTheFolderAndLoadsBack) {
    EXPECT_EQ(wall_types::path(), file_);
    EXPECT_TRUE(wall_types::load_cache().empty());

    // An empty list is written as a real file holding "[]", not skipped.
    ASSERT_TRUE(wall_types::save_cache({}).ok());
    EXPECT_EQ(razad_platform::read_file(file_).value(), "[]");
    EXPECT_TRUE(wall_types::load_cache().empty());

    auto list = sample();
    auto saved = wall_types::save_cache(list);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(wall_types::load_cache(), list) << "entry for entry, builtin flag kept";
    std::string text = razad_platform::read_file(file_).value();
    // Fixes the layout: two spaces of indentation, keys in this order, and the quotes and umlaut
    // in the name written as plain UTF-8 rather than escapes.
    EXPECT_TRUE(text.starts_with("[\n  {\n    \"id\": \"eigen\",\n    \"name\": \"Eigene Wand „Süd“\",\n    \"color\": [\n      1,"))
        << text;
    EXPECT_TRUE(text.ends_with("\"builtin\": true\n  }\n]")) << text;
    for (const auto& entry : fs::directory_iterator(file_.parent_path()))
        EXPECT_EQ(entry.path().filename(), "wall_types.json") << "no temporary file is left";
}

TEST_F(WallTypesFile, UnusableFilesLoadAsEmpty) {
    // A complete entry without builtin, opening and hatch, which may therefore be absent. The
    // fourth case drops only "base" and loads nothing.
    const std::string one = R"({"id":"x","name":"X","color":[1,2,3],"attenuation_db":1,"reflection_db":1,"base":"wood"})";
    struct Case {
        std::string bytes;
        std::size_t loaded;
    } cases[] = {
        {"[" + one + "]", 1},
        {" \n\t[" + one + "]\n ", 1},
        {one, 0},
        {R"([{"id":"x","name":"X","color":[1,2,3],"attenuation_db":1,"reflection_db":1}])", 0},
        {"[" + one + "] x", 0},
        {"[" + one + "][]", 0},
        {"\xEF\xBB\xBF[" + one + "]", 0},
        {"", 0},
        {"[" + one, 0},
    };
    for (const auto& c : cases) {
        // Opening the stream truncates the file, so no case sees bytes of the one before.
        write(c.bytes);
        EXPECT_EQ(wall_types::load_cache().size(), c.loaded) << c.bytes;
    }
}

TEST_F(WallTypesFile, SaveFailuresAreReported) {
    // A file where the folder should be: the folder cannot be made, the caller is told.
    fs::remove_all(root_);
    // The temporary stream closes at the end of the statement, so the file exists before the save
    // is tried.
    std::ofstream(root_) << "x";
    auto saved = wall_types::save_cache(sample());
    EXPECT_FALSE(saved.ok());
    EXPECT_TRUE(wall_types::load_cache().empty());
    fs::remove(root_);
    fs::create_directories(root_);

    // A folder in the file's place cannot be replaced; it stays as it was.
    fs::create_directories(file_ / "inner");
    // The inner folder keeps the obstacle from being empty, so a plain remove could not clear the
    // way for the new file either.
    EXPECT_FALSE(wall_types::save_cache(sample()).ok());
    EXPECT_TRUE(fs::is_directory(file_ / "inner"));
    EXPECT_TRUE(wall_types::load_cache().empty());
}

TEST_F(WallTypesFile, WithoutConfigurationFolderNothingIsReadOrWritten) {
    const char* home = std::getenv("HOME");
    // Copied, because the pointer from getenv may no longer be valid once the variable is removed;
    // later `home` is only tested for null.
    std::string saved_home = home ? home : "";
    ::unsetenv("APPDATA");
    ::unsetenv("HOME");
    EXPECT_FALSE(wall_types::path());
    EXPECT_TRUE(wall_types::load_cache().empty());
    auto saved = wall_types::save_cache(sample());
    EXPECT_FALSE(saved.ok());
    if (!saved.ok()) {
        EXPECT_EQ(saved.error(), "Wandtypen nicht gespeichert: kein Konfigurationsordner bekannt");
    }
    // HOME has to be put back here, since SetUp sets only APPDATA anew for the next test.
    if (home) ::setenv("HOME", saved_home.c_str(), 1);
    EXPECT_FALSE(fs::exists(root_ / "VeRiroz Razad"));
}
