// The package as a user gets it: the directory the build lays out, the
// headless tour of `make demo` over a copy of it, and `make install` into a
// directory that already holds the user's files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "shared/setup_file.h"
#include "testing/run_program.h"
#include "testing/window_suite.h"
#include "testing/xvfb.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;

const fs::path package_dir = QVL_PACKAGE_DIR;
const fs::path scripts = fs::path(QVL_SOURCE_DIR) / "scripts";

// What the package holds.
const std::set<std::string> package_files = [] {
    std::set<std::string> files{
        "QVLMENU.EXE", "SLIDEINS.EXE", "KORVAN.EXE",   "QVLman.EXE",   "QVLVIEW.EXE",  "QVLMENU.QPL",
        "KORVAN.QPL",  "KORVAN.CAT",   "manual.asc",   "ZIVANAT.QVL",  "ZIVANAT.SET",  "ZIVANAT.QPL",
        "ZIVANAT.TUT", "ZIVCYCLE.QVL", "ZIVCYCLE.SET", "ZIVCYCLE.QPL", "ZIVCYCLE.TUT", "qvlslides",
    };
#if defined(QVL_HAVE_WINDOW)
    files.insert("qvlwindow.so");  // the window back end, loaded when a program opens its window
#endif
    return files;
}();

using Scratch = testing_support::ScratchDir;

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Runs a script with its arguments and `env`, without a display or a key
// script of the caller's; its exit code, and what it printed in `output`.
int run_script(const std::string& script, const std::vector<std::string>& args, const fs::path& output,
               const std::map<std::string, std::string>& env = {}) {
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QVL_KEYS -u QVL_SPEED -u QVL_TRACE -u QVL_SNAP_DIR";
    for (const auto& [name, value] : env) command += " " + name + "='" + value + "'";
    command += " sh '" + (scripts / script).string() + "'";
    for (const auto& a : args) command += " '" + a + "'";
    command += " >'" + output.string() + "' 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tour of `make demo` as one key script: tour.keys without its notes.
std::string tour_keys() {
    std::istringstream in(read_file(scripts / "tour.keys"));
    std::string keys;
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("#")) keys += line;
    return keys;
}

TEST(PackageDirectory, HoldsExactlyTheProgramsAndTheirFiles) {
    EXPECT_EQ(names_in(package_dir), package_files);
    for (const auto& name : package_files) {
        fs::path path = package_dir / name;
        EXPECT_TRUE(fs::is_regular_file(path)) << name;
        EXPECT_GT(fs::file_size(path), 0u) << name;
        if (name.ends_with(".EXE")) {
            EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none) << name;
        }
    }
    // The user guide is code page 437 with DOS line ends.
    std::string guide = read_file(package_dir / "manual.asc");
    EXPECT_EQ(guide.substr(0, 3), "\xC9\xCD\xCD");
    EXPECT_NE(guide.find("\r\n"), std::string::npos);
}

bool snap_holds(const fs::path& snaps, const std::string& snap, const std::string& part) {
    std::string text = read_file(snaps / (snap + ".txt"));
    return text.substr(0, text.find("\n--\n")).find(part) != std::string::npos;
}

TEST(DemoTour, GoesFromTheMenuThroughEveryProgramAndBack) {
    Scratch scratch("tour");
    fs::path demo = scratch.dir / "demo";
    // Something left from an earlier demo goes: the copy is made afresh.
    fs::create_directories(demo);
    write_file(demo / "QVL_CTRL.DTA", "left over");
    write_file(demo / "QVLSETUP.INI", "left over");
    ASSERT_EQ(run_script("demo.sh", {package_dir.string(), demo.string()}, scratch.dir / "output"), 0)
        << read_file(scratch.dir / "output");
    const fs::path snaps = demo / "snaps";

    // Every program was started from the menu and handed back to it; the
    // menu ran once at the start and once after each of them.
    const std::string trace = read_file(snaps / "trace.log");
    for (const std::string program : {"KORVAN.EXE", "SLIDEINS.EXE", "QVLman.EXE", "QVLVIEW.EXE"}) {
        EXPECT_NE(trace.find("start-in-place " + program), std::string::npos) << program;
    }
    size_t menu_starts = 0;
    for (size_t at = trace.find("start QVLMENU.EXE"); at != std::string::npos;
         at = trace.find("start QVLMENU.EXE", at + 1))
        ++menu_starts;
    EXPECT_EQ(menu_starts, 5u);
    EXPECT_NE(trace.find("exit 0"), std::string::npos);

    // Every snap the tour asks for was taken.
    const std::string keys = tour_keys();
    for (size_t at = keys.find("{snap "); at != std::string::npos; at = keys.find("{snap ", at + 1)) {
        const std::string name = keys.substr(at + 6, keys.find('}', at) - at - 6);
        EXPECT_TRUE(fs::exists(snaps / (name + ".png"))) << name;
    }
    // What each stretch showed.
    EXPECT_TRUE(snap_holds(snaps, "07-installed-slidesets", "ZIVANAT.SET"));
    EXPECT_TRUE(snap_holds(snaps, "08-main-menu-create", "CREATE"));
    EXPECT_TRUE(snap_holds(snaps, "14-catalogue-order-form", "To Order a full printed catalogue"));
    EXPECT_TRUE(snap_holds(snaps, "18-installer-installed", "Slideset has been Installed  okay !"));
    EXPECT_TRUE(snap_holds(snaps, "20-guide-start", "USER GUIDE"));
    EXPECT_TRUE(snap_holds(snaps, "22-guide-end", "end of the guide"));
    EXPECT_TRUE(snap_holds(snaps, "24-viewer-second-slide", "ZIVCYCLE  Slide 2 of 5  CREATE"));
    EXPECT_TRUE(snap_holds(snaps, "25-viewer-text", "SLIDE 2  Germinating spore"));
    EXPECT_TRUE(snap_holds(snaps, "27-viewer-magnified", "CREATE  x4"));
    EXPECT_TRUE(fs::exists(snaps / "29-quit-question.png"));
    EXPECT_FALSE(fs::exists(snaps / "exhausted.png"));  // the script was not used up early

    // The output names every snap.
    const std::string output = read_file(scratch.dir / "output");
    for (const auto& entry : fs::directory_iterator(snaps)) {
        if (entry.path().extension() != ".png") continue;
        EXPECT_NE(output.find("snaps/" + entry.path().filename().string()), std::string::npos) << entry.path();
    }

    // The installer made ZIVCYCLE the one installed slideset in place of
    // ZIVANAT, which the demo starts with, byte for byte.
    EXPECT_EQ(read_file(demo / "QVL_CTRL.DTA"), read_file(package_dir / "ZIVCYCLE.QVL").substr(0, 136));
    // The menu reset record 1 at its last start; records 2 and 3 keep the
    // tutorial choice.
    EXPECT_EQ(read_file(demo / "QVLSETUP.INI"),
              setup::field("CALLEDFROM=SELF") + setup::field("MENUMODE=CREATE") + setup::field("CREATE:ZIVCYCLE"));
    // The viewer saved the teacher's line for slide 2 on leaving.
    EXPECT_NE(read_file(demo / "ZIVCYCLE.TCH").find("  Q2b. Draw the germ tube."), std::string::npos);
    // Nothing was left behind by the probes, and the package is untouched.
    std::set<std::string> expected = package_files;
    expected.insert({"QVL_CTRL.DTA", "QVLSETUP.INI", "ZIVCYCLE.TCH", "snaps"});
    EXPECT_EQ(names_in(demo), expected);
    EXPECT_EQ(names_in(package_dir), package_files);
}

// A teacher's lesson from the menu: CREATE for the installed slideset, a
// text written for two slides in the viewer, then TEACH shows it with them.
TEST(PackageLesson, WrittenInCreateAndShownInTeach) {
    Scratch scratch("lesson");
    const fs::path dir = scratch.dir / "quillovant";
    fs::create_directories(dir);
    for (const std::string& name : package_files)
        if (name.ends_with(".EXE") || name.find('.') != std::string::npos)
            fs::copy_file(package_dir / name, dir / name);
    ASSERT_EQ(testing_support::run_program(dir / "SLIDEINS.EXE", dir, "", {"IN:ZIVANAT"}).exit_code, 0);
    fs::remove(dir / "trace.log");
    const std::string keys =
        "{wait 2}5{Enter}{PgDn}{PgUp}zivanat{Enter}{Enter}"                                          // CREATE ZIVANAT
        "1{Enter}e{PgDn}  My own words for slide 1.{Esc}{Right}e{PgDn}  And for slide 2.{Esc}{Esc}"  // written, saved
        "{wait 2}5{Enter}{PgDn}{Enter}"                                                              // TEACH ZIVANAT
        "1{Enter}t{snap teach1}{Right}{snap teach2}{Right}{snap teach3}{Esc}{Esc}"
        "{wait 2}{Esc}y";
    testing_support::Run run = testing_support::run_program(dir / "QVLMENU.EXE", dir, keys, {}, {{"QVL_SPEED", "0"}});
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    auto shows = [&](const std::string& snap, const std::string& part) {
        const std::string text = read_file(dir / (snap + ".txt"));
        return text.substr(0, text.find("\n--\n")).find(part) != std::string::npos;
    };
    EXPECT_TRUE(shows("teach1", "SLIDE 1  Whole mount"));
    EXPECT_TRUE(shows("teach1", "My own words for slide 1."));
    EXPECT_TRUE(shows("teach2", "And for slide 2."));
    EXPECT_TRUE(shows("teach3", "SLIDE 3  The crown of tendrils"));  // the slideset's own text, carried over
    EXPECT_TRUE(shows("teach3", "TEACH"));
    EXPECT_EQ(fs::file_size(dir / "ZIVANAT.TCH"), 34400u);
}

TEST(PackageInstall, CopiesThePackageAndKeepsTheUsersFilesByteForByte) {
    Scratch scratch("install");
    fs::path target = scratch.dir / "school" / "quillovant";  // made when missing
    fs::create_directories(target);
    const std::map<std::string, std::string> users_files{
        {"QVLSETUP.INI",
         setup::field("CALLEDFROM=SELF") + setup::field("MENUMODE=TEACH") + setup::field("TEACH:MYSET")},
        {"QVL_CTRL.DTA", std::string(136, 'r')},
        {"MYSET.QVL", "my marker"},
        {"MYSET.SET", "my settings"},
        {"MYSET.QPL", "my slides"},
        {"MYSET.TUT", std::string(34400, 't')},
        {"zivanat.set", "my own settings for the demo slideset"},  // another spelling
        {"ZIVCYCLE.QPL", "my own pictures for ZIVCYCLE"},
        {"notes.txt", "lesson plan"},
    };
    for (const auto& [name, bytes] : users_files) write_file(target / name, bytes);
    write_file(target / "SLIDEINS.EXE", "an old installer");
    write_file(target / "manual.ASC", "an old guide");

    ASSERT_EQ(run_script("install.sh", {package_dir.string(), target.string()}, scratch.dir / "output"), 0)
        << read_file(scratch.dir / "output");
    for (const auto& [name, bytes] : users_files) EXPECT_EQ(read_file(target / name), bytes) << name;

    // The programs and the guide are the package's now; the other package
    // files are there unless the user had one of that name.
    for (const auto& name : package_files) {
        if (name == "ZIVANAT.SET" || name == "ZIVCYCLE.QPL") continue;
        EXPECT_EQ(read_file(target / name), read_file(package_dir / name)) << name;
    }
    EXPECT_FALSE(fs::exists(target / "manual.ASC"));
    EXPECT_FALSE(fs::exists(target / "ZIVANAT.SET"));
    EXPECT_NE(fs::status(target / "QVLVIEW.EXE").permissions() & fs::perms::owner_exec, fs::perms::none);
    const std::string output = read_file(scratch.dir / "output");
    EXPECT_NE(output.find("zivanat.set"), std::string::npos) << output;
    EXPECT_NE(output.find("ZIVCYCLE.QPL"), std::string::npos) << output;

    // Nothing else appeared: no temporary files.
    std::set<std::string> expected = package_files;
    expected.insert(".quillovant-manifest");
    expected.erase("ZIVANAT.SET");
    for (const auto& [name, bytes] : users_files) expected.insert(name);
    EXPECT_EQ(names_in(target), expected);

    // A second install over the first changes nothing of the user's either.
    ASSERT_EQ(run_script("install.sh", {package_dir.string(), target.string()}, scratch.dir / "output"), 0);
    for (const auto& [name, bytes] : users_files) EXPECT_EQ(read_file(target / name), bytes) << name;
    EXPECT_EQ(names_in(target), expected);
}

TEST(PackageInstall, IntoANewDirectoryAndRefusals) {
    Scratch scratch("install-new");
    fs::path target = scratch.dir / "a" / "b";
    ASSERT_EQ(run_script("install.sh", {package_dir.string(), target.string()}, scratch.dir / "output"), 0);
    std::set<std::string> expected = package_files;
    expected.insert(".quillovant-manifest");
    EXPECT_EQ(names_in(target), expected);

    EXPECT_EQ(run_script("install.sh", {package_dir.string()}, scratch.dir / "output"), 2);  // no DIR
    EXPECT_EQ(run_script("install.sh", {(scratch.dir / "nothing").string(), (scratch.dir / "c").string()},
                         scratch.dir / "output"),
              1);
    EXPECT_FALSE(fs::exists(scratch.dir / "c"));

    // A directory that cannot be written: a failure, and no file half there.
    fs::path locked = scratch.dir / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    if (access(locked.c_str(), W_OK) != 0) {  // root writes anyway
        EXPECT_NE(run_script("install.sh", {package_dir.string(), locked.string()}, scratch.dir / "output"), 0);
        EXPECT_TRUE(fs::is_empty(locked));
    }
    fs::permissions(locked, fs::perms::owner_all, fs::perm_options::add);
}

#if defined(QVL_HAVE_WINDOW)

// `make demo` with a display: the menu in a window, here on a private Xvfb
// server, typed at with the headless tour's keys.
using DemoWindow = testing_support::WindowSuite;

TEST_F(DemoWindow, TheMenuOpensInAWindowAndEveryProgramComesBackToIt) {
    Scratch scratch("window");
    fs::path demo = scratch.dir / "demo", snaps = scratch.dir / "snaps";
    fs::create_directories(snaps);
    std::map<std::string, std::string> env{{"DISPLAY", testing_support::xserver.display},
                                           {"SDL_VIDEODRIVER", "x11"},
                                           {"SDL_AUDIODRIVER", "dummy"},
                                           {"QVL_SPEED", "0"},
                                           {"QVL_KEYS", tour_keys()},
                                           {"QVL_SNAP_DIR", snaps.string()},
                                           {"QVL_TRACE", (scratch.dir / "trace.log").string()}};
#if defined(__SANITIZE_ADDRESS__)
    env["ASAN_OPTIONS"] = "detect_leaks=0";  // SDL's own allocations at exit
#endif
    ASSERT_EQ(run_script("demo.sh", {package_dir.string(), demo.string()}, scratch.dir / "output", env), 0)
        << read_file(scratch.dir / "output");
    const std::string trace = read_file(scratch.dir / "trace.log");
    EXPECT_NE(read_file(scratch.dir / "output").find("Starting QVLMENU.EXE in"), std::string::npos);
    for (const std::string program : {"KORVAN.EXE", "SLIDEINS.EXE", "QVLman.EXE", "QVLVIEW.EXE"}) {
        EXPECT_NE(trace.find("start-in-place " + program), std::string::npos) << program;
    }
    EXPECT_TRUE(fs::exists(snaps / "24-viewer-second-slide.png"));
    EXPECT_TRUE(fs::exists(snaps / "29-quit-question.png"));
    EXPECT_FALSE(fs::exists(snaps / "exhausted.png"));
    EXPECT_EQ(read_file(demo / "QVL_CTRL.DTA"), read_file(package_dir / "ZIVCYCLE.QVL").substr(0, 136));
}

#endif

}  // namespace
