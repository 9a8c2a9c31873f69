// Files written whole: the temporary file is always a new one, so a link
// planted at its name is never written through, and a failed write leaves
// the target as it was with nothing beside it.
#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "testing/file_size_limit.h"
#include "testing/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;

// Gives bare file names in a sorted set, so comparisons do not depend on the order in which the
// directory lists them.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TEST(WholeFile, ALinkPlantedAtTheTemporaryNameIsNeverWrittenThrough) {
    testing_support::ScratchDir dir("whole-file");
    write_file(dir / "victim", "keep");
    const std::string target = (dir / "out.txt").string();
    // In process 4321 this is out.txt.tmp4321-0, and the link there leads to the victim.
    const std::string planted = target + ".tmp" + std::to_string(getpid()) + "-0";
    fs::create_symlink(dir / "victim", planted);
    std::string error;
    ASSERT_TRUE(whole_file::write(target, "new", error)) << error;
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(read_file(dir / "victim"), "keep");
    // The planted link itself must still be there, and no further temporary file may remain.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"out.txt", "victim", fs::path(planted).filename()}));
}

TEST(WholeFile, AWriteThatFailsLeavesTheTargetAndNothingBesideIt) {
    testing_support::ScratchDir dir("whole-file");
    const std::string target = (dir / "out.txt").string();
    write_file(target, "old");
    testing_support::FileSizeLimit limit;
    // The limit of 100 bytes is well below the 1000 to be written, so the write cannot complete.
    ASSERT_TRUE(limit.set(100));
    std::string error;
    const bool written = whole_file::write(target, std::string(1000, 'x'), error);
    // Lifted before the checks, so that nothing they do runs under the limit.
    limit.lift();
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("cannot write " + target), std::string::npos) << error;
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.txt"});
}

TEST(WholeFile, OnlyARegularFileIsRead) {
    testing_support::ScratchDir dir("whole-file");
    // Nobody writes to this pipe. An ordinary blocking open for reading would wait for a writer,
    // so read has to come back with an error without getting stuck.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    fs::create_directory(dir / "sub");
    write_file(dir / "plain", "text");
    std::string bytes, error;
    EXPECT_TRUE(whole_file::read((dir / "plain").string(), bytes, error));
    EXPECT_EQ(bytes, "text");
    // A pipe, a directory and a missing name must fail with the same kind of message.
    for (const char* name : {"pipe", "sub", "missing"}) {
        EXPECT_FALSE(whole_file::read((dir / name).string(), bytes, error)) << name;
        EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    }
}

}  // namespace
