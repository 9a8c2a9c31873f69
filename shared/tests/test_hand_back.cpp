// What the companions share: reading files without creating them, the
// setup file's records and the tutorial mode as the companions show it.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "shared/hand_back.h"
#include "testing/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::write_file;

// The current directory in a scratch directory for the test's length.
struct InScratch {
    fs::path dir, before;
    InScratch() : dir(testing_support::scratch_dir("hand-back")), before(fs::current_path()) {
        fs::current_path(dir);
        files::reset();
    }
    ~InScratch() {
        files::reset();
        fs::current_path(before);
        fs::remove_all(dir);
    }
};

TEST(HandBack, CalledByMenuLooksAnywhereInRecordOne) {
    setup::Records r = setup::default_records();
    EXPECT_FALSE(setup::called_by_menu(r));
    r[0] = setup::field("CALLEDFROM=QVLMENU");
    EXPECT_TRUE(setup::called_by_menu(r));
    r[0] = setup::field("XX=QVLMENUYY");
    EXPECT_TRUE(setup::called_by_menu(r));
    r = setup::default_records();
    r[1] = setup::field("=QVLMENU");
    EXPECT_FALSE(setup::called_by_menu(r));
}

TEST(HandBack, FilesAreReadButNeverCreated) {
    InScratch scratch;
    std::string bytes = "x";
    EXPECT_FALSE(hand_back::read_existing_file("NONE.DAT", bytes));
    EXPECT_EQ(bytes, "");
    EXPECT_FALSE(fs::exists(scratch.dir / "NONE.DAT"));

    write_file(scratch.dir / "some.dat", std::string("a\0b", 3));
    ASSERT_TRUE(hand_back::read_existing_file("SOME.DAT", bytes));  // found as DOS finds names
    EXPECT_EQ(bytes, std::string("a\0b", 3));
    EXPECT_FALSE(files::is_open(9));

    // No setup file: the defaults, and still no setup file.
    EXPECT_EQ(hand_back::read_setup_records(), setup::default_records());
    EXPECT_FALSE(fs::exists(scratch.dir / "QVLSETUP.INI"));
    // One of 107 bytes counts two records: the defaults; one of 120 is used.
    const std::string menu =
        setup::field("CALLEDFROM=QVLMENU") + setup::field("MENUMODE=TEACH") + setup::field("TEACH:A");
    write_file(scratch.dir / "QVLSETUP.INI", menu.substr(0, 107));
    EXPECT_EQ(hand_back::read_setup_records(), setup::default_records());
    write_file(scratch.dir / "QVLSETUP.INI", menu + std::string(12, 'z'));
    EXPECT_EQ(hand_back::read_setup_records()[0], setup::field("CALLEDFROM=QVLMENU"));
    EXPECT_EQ(testing_support::read_file(scratch.dir / "QVLSETUP.INI"), menu + std::string(12, 'z'));
}

}  // namespace
