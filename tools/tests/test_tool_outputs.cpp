// What the tools do with an output or input that is no plain file: a device
// or a FIFO that is read is written to as it is, never replaced by a plain
// file; a FIFO nobody reads, a directory or a full device is refused with
// exit 1, at once; an input that is a directory is refused. Nothing is left
// beside the output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/png_writer.h"
#include "testing/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::write_file;

const fs::path bin = QVL_BIN_DIR;
const fs::path catalogue_source = fs::path(QVL_SOURCE_DIR) / "catalogue/text/KORVAN.txt";

struct Tool {
    const char* label;
    std::vector<std::string> before_output;  // the tool and its arguments up to OUT
};

std::vector<Tool> tools(const fs::path& dir) {
    return {
        {"qvltext", {(bin / "qvltext").string(), (dir / "in.txt").string()}},
        {"mkcatalogue", {(bin / "mkcatalogue").string(), catalogue_source.string()}},
        {"qpltool render", {(bin / "qpltool").string(), "render", (dir / "PIC.QPX").string()}},
    };
}

// The tool with OUT as its last argument, killed if it waits: its exit code.
int run(const std::vector<std::string>& command, const fs::path& out, const fs::path& dir) {
    std::vector<std::string> args{"-s", "KILL", "60"};
    args.insert(args.end(), command.begin(), command.end());
    args.push_back(out.string());
    return testing_support::run_program("/usr/bin/timeout", dir, "", args).exit_code;
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

class ToolOutputs : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        write_file(dir_ / "in.txt", "A line\n");
        const std::vector<uint8_t> pixels(64, 3);
        const png_writer::Colour palette[16]{};
        std::string error;
        ASSERT_TRUE(png_writer::write_indexed((dir_ / "pic.png").string(), 16, 4, pixels, palette, error)) << error;
        ASSERT_EQ(
            testing_support::run_program(bin / "qpltool", dir_.path(), "", {"build", "PIC.QPX", "pic.png"}).exit_code,
            0);
        fs::create_directory(dir_ / "out");
    }
    testing_support::ScratchDir dir_{"tool-outputs"};
};

TEST_F(ToolOutputs, ADeviceOrAReadFifoIsWrittenAsItIs) {
    const fs::path out = dir_ / "out";
    ASSERT_EQ(mkfifo((out / "pipe").c_str(), 0644), 0);
    for (const Tool& tool : tools(dir_.path())) {
        SCOPED_TRACE(tool.label);
        EXPECT_EQ(run(tool.before_output, "/dev/null", dir_.path()), 0);
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
        // A reader holds the FIFO open: the output goes through it.
        int reader = ::open((out / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        EXPECT_EQ(run(tool.before_output, out / "pipe", dir_.path()), 0);
        char buffer[65536];
        EXPECT_GT(::read(reader, buffer, sizeof buffer), 0);
        ::close(reader);
        EXPECT_TRUE(fs::is_fifo(out / "pipe"));
        EXPECT_EQ(names_in(out), std::set<std::string>{"pipe"});
    }
}

TEST_F(ToolOutputs, AFifoNobodyReadsADirectoryOrAFullDeviceIsRefused) {
    const fs::path out = dir_ / "out";
    ASSERT_EQ(mkfifo((out / "pipe").c_str(), 0644), 0);
    fs::create_directory(out / "sub");
    for (const Tool& tool : tools(dir_.path())) {
        SCOPED_TRACE(tool.label);
        EXPECT_EQ(run(tool.before_output, out / "pipe", dir_.path()), 1);
        EXPECT_EQ(run(tool.before_output, out / "sub", dir_.path()), 1);
        EXPECT_EQ(run(tool.before_output, "/dev/full", dir_.path()), 1);
        EXPECT_TRUE(fs::is_fifo(out / "pipe"));
        EXPECT_TRUE(fs::is_empty(out / "sub"));
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
        EXPECT_EQ(names_in(out), (std::set<std::string>{"pipe", "sub"}));
    }
}

TEST_F(ToolOutputs, AnInputThatIsADirectoryIsRefused) {
    const fs::path out = dir_ / "out" / "OUT";
    fs::create_directory(dir_ / "in.dir");
    EXPECT_EQ(run({(bin / "qvltext").string(), (dir_ / "in.dir").string()}, out, dir_.path()), 1);
    EXPECT_EQ(run({(bin / "mkcatalogue").string(), (dir_ / "in.dir").string()}, out, dir_.path()), 1);
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

}  // namespace
