// Special, huge and linked files among the package's files, as a careless
// or hostile user leaves them: each case runs a program of the package on a
// copy of it and shows the sound outcome (the notice or the failure path the
// program has for a file that is missing, cannot be opened or cannot be
// written), an end within seconds (a program that hangs is killed and
// fails the case), nothing written outside the directory and no file left
// behind that was not there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/snap_text.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;

const fs::path package_dir = QVL_PACKAGE_DIR;

// Far more than any case needs: a program that waits on a file is killed
// (exit 137) instead of holding the suite.
constexpr const char* time_limit = "60";

// A case's three places: the package copy the program runs in, where its
// snaps and trace go, and a file outside the package that links lead to.
struct Place {
    fs::path root, package, out, outside;
    Place() : root(testing_support::scratch_dir("hostile")) {
        package = root / "package";
        out = root / "out";
        outside = root / "outside.dat";
        fs::create_directory(package);
        fs::create_directory(out);
        for (const auto& entry : fs::directory_iterator(package_dir)) {
            const fs::path name = entry.path().filename();
            // The programs are run from where the build put them; the data
            // files are copied, since the programs may change them.
            if (name.extension() == ".EXE")
                fs::create_symlink(entry.path(), package / name);
            else
                fs::copy_file(entry.path(), package / name);
        }
    }
    ~Place() {
        std::error_code ignored;
        fs::permissions(package, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
};

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

struct Case {
    const char* label;
    const char* program;
    std::function<void(Place&)> arrange;
    std::string keys;
    std::vector<std::string> args;
    int exit_code;
    std::string shown;               // a text on the last screen (the snap "last")
    std::set<std::string> appear{};  // files the run makes in the package
    std::set<std::string> vanish{};  // files it deletes there
    std::map<std::string, std::string> env{};
    std::string outside_bytes = std::string(200, 'o');  // the file the links lead to
};

void fifo(Place& p, const char* name, mode_t mode = 0644) {
    fs::remove(p.package / name);
    ASSERT_EQ(mkfifo((p.package / name).c_str(), mode), 0);
}
void link_outside(Place& p, const char* name) {
    fs::remove(p.package / name);
    fs::create_symlink(p.outside, p.package / name);
}
void protect(Place& p) { ASSERT_EQ(chmod(p.package.c_str(), 0555), 0); }

const std::string setup_warning = "WARNING - CANT ESTABLISH SETUP CONDITIONS VIA FILE : qvlsetup.ini";
const std::string files_missing = "YOU HAVE SOME FILES MISSING FROM THE CURRENT DIRECTORY!";
const std::string manual_missing = "No User Manual can be found in the current directory!";
const std::string cannot_write_database = "Attempt to erase or write to 'QVL_CTRL.DTA' failed";
const std::string catalogue_missing = "A FILE IS MISSING FROM THE CURRENT DIRECTORY OR HAS BEEN CORRUPTED:-";
const std::string main_menu = "{wait 2}";  // past the menu's opening

// Every screen the run left as a snap: the one at each beep, the one it
// ended on and the one where it waited with its keys used up.
std::string screens(const testing_support::Run& run) {
    std::string text;
    for (const auto& entry : fs::directory_iterator(run.dir)) {
        if (entry.path().extension() != ".txt") continue;
        const std::string snap = entry.path().stem().string();
        text += "[" + snap + "]\n";
        for (const auto& row : testing_support::rows(run, snap)) text += row + "\n";
    }
    return text;
}

void run_case(const Case& c) {
    SCOPED_TRACE(c.label);
    Place p;
    ASSERT_FALSE(p.root.empty());
    write_file(p.outside, c.outside_bytes);
    c.arrange(p);
    const std::string outside_before = read_file(p.outside);
    const std::set<std::string> before = names_in(p.package);
    const fs::path program = package_dir / c.program;
    std::vector<std::string> args{"-s", "KILL", time_limit, program.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::map<std::string, std::string> env{{"QVL_SPEED", "0"},
                                           {"QVL_SNAP_DIR", p.out.string()},
                                           {"QVL_TRACE", (p.out / "trace.log").string()},
                                           {"QVL_SNAP_AT_EXIT", "last"},
                                           {"QVL_SNAP_AT_BEEP", "beep"}};
    for (const auto& [name, value] : c.env) env[name] = value;
    const auto started = std::chrono::steady_clock::now();
    testing_support::Run run = testing_support::run_program("/usr/bin/timeout", p.package, c.keys, args, env);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.dir = p.out;
    EXPECT_EQ(run.exit_code, c.exit_code) << run.errors;
    const std::string shown = screens(run);
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    EXPECT_LT(seconds, 30.0);

    fs::permissions(p.package, fs::perms::owner_all, fs::perm_options::add);
    std::set<std::string> expected = before;
    for (const auto& name : c.appear) expected.insert(name);
    for (const auto& name : c.vanish) expected.erase(name);
    EXPECT_EQ(names_in(p.package), expected);
    EXPECT_TRUE(fs::exists(p.outside));
    EXPECT_EQ(read_file(p.outside), outside_before);
    EXPECT_EQ(names_in(p.root), (std::set<std::string>{"package", "out", "outside.dat"}));
}

// A FIFO where a file should be: the file cannot be opened, and each
// program goes the way it goes for such a file, at once.
TEST(HostileFiles, AFifoAmongTheFilesIsAFileThatCannotBeOpened) {
    const std::vector<Case> cases{
        {"menu, setup file", "QVLMENU.EXE", [](Place& p) { fifo(p, "QVLSETUP.INI"); }, "", {}, 3, setup_warning},
        {"menu, read-only setup file",
         "QVLMENU.EXE",
         [](Place& p) { fifo(p, "QVLSETUP.INI", 0444); },
         "",
         {},
         3,
         setup_warning},
        {"menu, setup file on a write-protected disc",
         "QVLMENU.EXE",
         [](Place& p) {
             fifo(p, "QVLSETUP.INI", 0444);
             protect(p);
         },
         "",
         {},
         3,
         setup_warning},
        {"menu, its pictures",
         "QVLMENU.EXE",
         [](Place& p) { fifo(p, "QVLMENU.QPL"); },
         main_menu + "{Esc}y",
         {},
         0,
         "",
         {"QVLSETUP.INI"}},
        {"menu, the simulator",
         "QVLMENU.EXE",
         [](Place& p) { fifo(p, "QVLVIEW.EXE"); },
         main_menu + "1{Enter}",
         {},
         0,
         files_missing,
         {"QVLSETUP.INI"}},
        {"menu, the guide",
         "QVLMENU.EXE",
         [](Place& p) { fifo(p, "manual.asc"); },
         main_menu + "2{Enter}",
         {},
         3,
         manual_missing,
         {"QVLSETUP.INI"}},
        {"menu, the guide viewer",
         "QVLMENU.EXE",
         [](Place& p) { fifo(p, "QVLman.EXE"); },
         main_menu + "2{Enter}",
         {},
         0,
         files_missing,
         {"QVLSETUP.INI"}},
        {"menu, the control database",
         "QVLMENU.EXE",
         [](Place& p) { fifo(p, "QVL_CTRL.DTA"); },
         main_menu + "5{Enter}{F2}{snap list}",
         {},
         3,
         "is missing.",
         {"QVLSETUP.INI"}},
        {"menu, the catalogue",
         "QVLMENU.EXE",
         [](Place& p) { fifo(p, "KORVAN.EXE"); },
         main_menu + "4{Enter}",
         {},
         0,
         files_missing,
         {"QVLSETUP.INI"}},
        {"installer, setup file",
         "SLIDEINS.EXE",
         [](Place& p) { fifo(p, "QVLSETUP.INI", 0444); },
         "",
         {},
         3,
         "Install a named slideset into the control database"},
        {"installer, control database",
         "SLIDEINS.EXE",
         [](Place& p) { fifo(p, "QVL_CTRL.DTA"); },
         "",
         {"IN:ZIVANAT"},
         0,
         cannot_write_database,
         {"QVLSETUP.INI"}},
        {"installer, the slideset's pictures",
         "SLIDEINS.EXE",
         [](Place& p) { fifo(p, "ZIVANAT.QPL"); },
         "",
         {"IN:ZIVANAT"},
         0,
         "INSTALL FAILED !",
         {"QVLSETUP.INI"}},
        {"catalogue, setup file",
         "KORVAN.EXE",
         [](Place& p) { fifo(p, "QVLSETUP.INI", 0444); },
         "",
         {},
         3,
         "KORVAN EQUIPMENT: QUALITY INSTRUMENTS AT ECONOMIC PRICES"},
        {"catalogue, its text",
         "KORVAN.EXE",
         [](Place& p) { fifo(p, "KORVAN.CAT"); },
         "",
         {},
         3,
         catalogue_missing,
         {"QVLSETUP.INI"}},
        {"catalogue, its pictures",
         "KORVAN.EXE",
         [](Place& p) { fifo(p, "KORVAN.QPL"); },
         "",
         {},
         3,
         catalogue_missing,
         {"QVLSETUP.INI"}},
        {"guide viewer, the guide",
         "QVLman.EXE",
         [](Place& p) { fifo(p, "manual.asc"); },
         "",
         {},
         3,
         "The user guide, manual.asc, is missing"},
        {"guide viewer, setup file",
         "QVLman.EXE",
         [](Place& p) { fifo(p, "QVLSETUP.INI", 0444); },
         "",
         {},
         3,
         "User Guide"},
        {"slide viewer, control database",
         "QVLVIEW.EXE",
         [](Place& p) { fifo(p, "QVL_CTRL.DTA"); },
         "",
         {},
         3,
         "QVL_CTRL.DTA"},
    };
    for (const Case& c : cases) run_case(c);
}

// A link that leads out of the package's directory (the directory may be
// shared) is read through but counts as a file that cannot be written.
TEST(HostileFiles, ALinkLeadingOutOfTheDirectoryIsNeverWrittenThrough) {
    const std::string tutorial = main_menu + "5{Enter}{F2}{snap list}";
    const std::vector<Case> cases{
        {"menu, setup file",
         "QVLMENU.EXE",
         [](Place& p) { link_outside(p, "QVLSETUP.INI"); },
         "",
         {},
         3,
         setup_warning},
        {"menu, a setup file of the defaults",
         "QVLMENU.EXE",
         [](Place& p) { link_outside(p, "QVLSETUP.INI"); },
         "",
         {},
         3,
         setup_warning,
         {},
         {},
         {},
         "CALLEDFROM=QVLMENU                  MENUMODE=NORMAL                     COMMANDLINE=NONE                   "
         " "},
        {"menu, an empty control database",
         "QVLMENU.EXE",
         [](Place& p) { link_outside(p, "QVL_CTRL.DTA"); },
         tutorial,
         {},
         3,
         "is missing.",
         {"QVLSETUP.INI"},
         {},
         {},
         "short"},
        {"installer, control database",
         "SLIDEINS.EXE",
         [](Place& p) { link_outside(p, "QVL_CTRL.DTA"); },
         "",
         {"IN:ZIVANAT"},
         0,
         cannot_write_database,
         {"QVLSETUP.INI"}},
        {"catalogue, its text read through a link",
         "KORVAN.EXE",
         [](Place& p) {
             fs::rename(p.package / "KORVAN.CAT", p.outside);
             link_outside(p, "KORVAN.CAT");
         },
         "",
         {},
         3,
         "A WORD FROM KORVAN",
         {"QVLSETUP.INI"}},
    };
    for (const Case& c : cases) run_case(c);
}

// A guide far larger than any guide is refused with a notice, unread; a
// large one shows its first page at once, however long its lines.
TEST(HostileFiles, AHugeGuideIsRefusedAndALongLineShowsAtOnce) {
    auto guide_of = [](std::uintmax_t size, std::string text = {}) {
        return [size, text](Place& p) {
            const fs::path guide = p.package / "manual.asc";
            write_file(guide, text);
            if (size > 0) fs::resize_file(guide, size);  // sparse: no disc space taken
        };
    };
    std::string words;
    while (words.size() < 3'000'000) words += "word ";
    const std::string too_large = "The user guide, manual.asc, is too large to be a guide";
    const std::vector<Case> cases{
        {"100 GB, sparse", "QVLman.EXE", guide_of(100ull << 30), "", {}, 3, too_large},
        {"8 MB on one line", "QVLman.EXE", guide_of(0, std::string(8'000'000, 'x')), "", {}, 3, too_large},
        {"more lines than a guide has", "QVLman.EXE", guide_of(0, std::string(3'000'000, '\n')), "", {}, 3, too_large},
        {"3 MB on one line", "QVLman.EXE", guide_of(0, words), "{End}{snap end}", {}, 3, "Lines 37478-37500 of 37500"},
    };
    for (const Case& c : cases) run_case(c);
}

}  // namespace
