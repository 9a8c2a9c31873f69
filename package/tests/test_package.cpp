// The package directory as the build lays it out.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(PackageDirectory, HoldsExactlyTheProgramsAndTheirFiles) {
    const std::set<std::string> expected{
        "SLIDEINS.EXE", "QVLman.EXE", "QVLVIEW.EXE", "manual.asc",
        "ZIVANAT.QVL", "ZIVANAT.SET", "ZIVANAT.QPL", "ZIVANAT.TUT",
        "ZIVCYCLE.QVL", "ZIVCYCLE.SET", "ZIVCYCLE.QPL", "ZIVCYCLE.TUT",
    };
    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(QVL_PACKAGE_DIR)) {
        present.insert(entry.path().filename().string());
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        EXPECT_GT(entry.file_size(), 0u) << entry.path();
    }
    EXPECT_EQ(present, expected);
    for (const auto& name : expected) {
        if (!name.ends_with(".EXE")) continue;
        EXPECT_NE(fs::status(fs::path(QVL_PACKAGE_DIR) / name).permissions() & fs::perms::owner_exec, fs::perms::none)
            << name;
    }
}

}  // namespace
