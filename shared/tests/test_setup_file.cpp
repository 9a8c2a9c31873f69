// QVLSETUP.INI: the fields, the count rule, the shared reading rule and
// single-record writes, each in a scratch directory.
#include "shared/setup_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "testing/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;

// Makes the expected records independently of setup::field, so a mistake there cannot hide in the
// comparison. The text may have at most 36 characters, as the subtraction is unsigned and would
// wrap.
std::string pad(const std::string& text) { return text + std::string(36 - text.size(), ' '); }

// Three records as a program would find them on disc, then `extra` bytes.
std::string setup_bytes(size_t length) {
    // The third record is 6 characters, 8 zero bytes and 22 blanks, 36 in all, which makes 108
    // bytes before any filler. The zero bytes check that nothing on the way treats a record as a
    // zero-terminated string.
    std::string bytes =
        pad("CALLEDFROM=QVLMENU") + pad("MENUMODE=teach") + "TEACH:" + std::string(8, '\0') + std::string(22, ' ');
    while (bytes.size() < length) bytes.push_back(static_cast<char>('A' + bytes.size() % 26));
    // Cuts the bytes for lengths under 108; for longer ones the loop has already reached the
    // length.
    bytes.resize(length);
    return bytes;
}

class SetupFileTest : public ::testing::Test {
  protected:
    // The setup file is always opened by its bare name, so the test must move into the scratch
    // directory before it touches the file. The old directory is remembered first, for the way
    // back.
    void SetUp() override {
        home_ = fs::current_path();
        dir_ = testing_support::scratch_dir("setup");
        ASSERT_FALSE(dir_.empty());
        fs::current_path(dir_);
        files::reset();
    }
    void TearDown() override {
        files::reset();
        // One test takes away write permission from the directory, and without it the files inside
        // could not be removed. The test also has to leave the directory before deleting it.
        chmod(dir_.c_str(), 0755);
        fs::current_path(home_);
        fs::remove_all(dir_);
    }
    fs::path home_;
    fs::path dir_;
};

TEST(SetupField, PadsWithBlanksAndCutsAt36) {
    // The last case is built with an explicit length of 14, because a plain literal would end at
    // its first zero byte. Zero bytes count as characters, so only 22 blanks follow.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", std::string(36, ' ')},
        {"CALLEDFROM=SELF", "CALLEDFROM=SELF" + std::string(21, ' ')},
        {std::string(36, 'x'), std::string(36, 'x')},
        {std::string(36, 'x') + "CUT", std::string(36, 'x')},
        {std::string("TEACH:\0\0\0\0\0\0\0\0", 14), std::string("TEACH:\0\0\0\0\0\0\0\0", 14) + std::string(22, ' ')},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(setup::field(text), expected);
}

TEST(SetupField, DefaultRecords) {
    EXPECT_EQ(setup::default_records(),
              (setup::Records{pad("CALLEDFROM=SELF"), pad("MENUMODE=NORMAL"), pad("COMMANDLINE=NONE")}));
}

// The search is case-sensitive and needs the whole text, "=" included: "QVLMEN" and "qvlmenu" both
// fail.
TEST(SetupField, RecordTestsLookAnywhereInTheRecord) {
    EXPECT_TRUE(setup::record_contains(pad("CALLEDFROM=QVLMENU"), "=QVLMENU"));
    EXPECT_TRUE(setup::record_contains(pad("OLD MENU SAID X=QVLMENU HERE"), "=QVLMENU"));
    EXPECT_TRUE(setup::record_contains(pad("CALLEDFROM=SELF"), "=SELF"));
    EXPECT_FALSE(setup::record_contains(pad("CALLEDFROM=SELF"), "=QVLMENU"));
    EXPECT_FALSE(setup::record_contains(pad("CALLEDFROM=QVLMEN"), "=QVLMENU"));
    EXPECT_FALSE(setup::record_contains(pad("CALLEDFROM=qvlmenu"), "=QVLMENU"));
}

TEST(SetupVocabulary, ModeAndCommandLineRecordsAsTheMenuWritesThem) {
    EXPECT_EQ(setup::mode_record("TEACH"), pad("MENUMODE=TEACH"));
    // In NORMAL mode the name is dropped, even when one is given.
    EXPECT_EQ(setup::command_line_record("NORMAL", "ABC"), pad("COMMANDLINE=NONE"));
    EXPECT_EQ(setup::command_line_record("CREATE", "ABC"), pad("CREATE:ABC"));
    EXPECT_EQ(setup::command_line_record("TEACH", ""), pad("TEACH:"));
}

TEST(SetupVocabulary, ModeRecordReadAsTheMenuReadsIt) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {pad("MENUMODE=TEACH"), "TEACH"},
        {pad("MENUMODE="), ""},
        {pad("MENUMODE=A=B"), "A=B"},  // after the first "="
        {pad("NORMAL"), "NORMAL"},     // no "=": the whole record
    };
    for (const auto& [record, mode] : cases) EXPECT_EQ(setup::mode_of_record(record), mode) << record;
}

TEST(SetupVocabulary, CommandLineRecordReadAsTheMenuReadsIt) {
    struct Case {
        std::string record, mode, name;
        bool names_slideset;
    };
    // With TEACH the name starts at index 6, after five letters and one more character.
    // "COMMANDLINE=NONE" therefore gives "DLINE=NONE", and "TEACHER:A" gives "R:A", though neither
    // names a slideset because index 5 holds no colon. "TEACH" alone is shorter than the part
    // skipped and gives an empty name.
    const Case cases[] = {
        {pad("TEACH:ZIVANAT"), "TEACH", "ZIVANAT", true},
        {pad("CREATE:abc"), "CREATE", "abc", true},
        {pad("CREATE:"), "CREATE", "", true},
        // Another shape: the name counted from the start, whatever stands there.
        {pad("COMMANDLINE=NONE"), "TEACH", "DLINE=NONE", false},
        {pad("TEACH"), "TEACH", "", false},
        {pad("TEACHER:A"), "TEACH", "R:A", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(setup::slideset_name_of(c.record, c.mode), c.name) << c.record;
        EXPECT_EQ(setup::names_slideset(c.record, c.mode), c.names_slideset) << c.record;
    }
}

TEST(SetupVocabulary, CallerRecords) {
    setup::Records records = setup::default_records();
    EXPECT_TRUE(setup::started_by_hand(records));
    EXPECT_FALSE(setup::called_by_menu(records));
    records[0] = setup::field(setup::called_from_menu);
    EXPECT_FALSE(setup::started_by_hand(records));
    EXPECT_TRUE(setup::called_by_menu(records));
}

TEST_F(SetupFileTest, CountIsTheLengthDividedBy36) {
    // The lengths stand on both sides of the limits: 107 is still 2 records, 108 to 143 are 3, and
    // 144 is 4. Counting must also leave the file closed and its length unchanged.
    const std::vector<std::pair<size_t, int>> cases = {{0, 0},   {35, 0},  {107, 2}, {108, 3},
                                                       {120, 3}, {143, 3}, {144, 4}, {180, 5}};
    for (const auto& [length, count] : cases) {
        write_file("QVLSETUP.INI", setup_bytes(length));
        EXPECT_EQ(setup::count_records(), count) << length;
        EXPECT_FALSE(files::is_open(setup::file_number));
        EXPECT_EQ(fs::file_size("QVLSETUP.INI"), length);
    }
}

TEST_F(SetupFileTest, AMissingFileIsCreatedEmptyAndTheDefaultsTaken) {
    EXPECT_EQ(setup::count_records(), 0);
    EXPECT_EQ(fs::file_size("QVLSETUP.INI"), 0u);
    // The count has just created the file, so it is removed again to let the read meet a missing
    // one itself.
    fs::remove("QVLSETUP.INI");

    // Values unlike the defaults, so the comparison shows that all three records were replaced.
    setup::Records records{"x", "y", "z"};
    bool unusable = true;
    EXPECT_FALSE(setup::read_setup_file(records, unusable));
    EXPECT_EQ(records, setup::default_records());
    // Still true only because it was set so above; the fallback does not touch it.
    EXPECT_TRUE(unusable);
    ASSERT_TRUE(fs::exists("QVLSETUP.INI"));
    EXPECT_EQ(fs::file_size("QVLSETUP.INI"), 0u);
}

// The file is written under a lower-case name, so this also shows that the open finds it whatever
// the case of its name. Bytes after the third record are neither read nor changed.
TEST_F(SetupFileTest, ThreeRecordsAreReadAsTheyStandWhateverFollows) {
    for (size_t length : {108u, 120u, 143u}) {
        write_file("qvlsetup.ini", setup_bytes(length));
        setup::Records records;
        bool unusable = true;
        EXPECT_TRUE(setup::read_setup_file(records, unusable)) << length;
        EXPECT_FALSE(unusable);
        EXPECT_EQ(records[0], pad("CALLEDFROM=QVLMENU"));
        EXPECT_EQ(records[1], pad("MENUMODE=teach"));
        EXPECT_EQ(records[2], std::string("TEACH:\0\0\0\0\0\0\0\0", 14) + std::string(22, ' '));
        EXPECT_FALSE(files::is_open(setup::file_number));
        EXPECT_EQ(read_file("qvlsetup.ini"), setup_bytes(length));
    }
}

TEST_F(SetupFileTest, AnyOtherCountTakesTheDefaultsAndWritesNothing) {
    // These lengths count as 2, 4, 5 and 1 records. A file with too many records is refused just
    // like a short one, and its bytes stay as they were.
    for (size_t length : {107u, 144u, 180u, 36u}) {
        write_file("QVLSETUP.INI", setup_bytes(length));
        setup::Records records;
        bool unusable = false;
        EXPECT_FALSE(setup::read_setup_file(records, unusable)) << length;
        EXPECT_EQ(records, setup::default_records());
        EXPECT_FALSE(files::is_open(setup::file_number));
        EXPECT_EQ(read_file("QVLSETUP.INI"), setup_bytes(length));
    }
}

TEST_F(SetupFileTest, AFileThatCannotBeOpenedGivesTheDefaults) {
    write_file("QVLSETUP.INI", setup_bytes(108));
    // The fault makes the open fail although a good file of 108 bytes is there. The count is then
    // -1, which tells this case from the 0 of an empty file.
    files::set_faults("open:QVLSETUP.INI");
    EXPECT_EQ(setup::count_records(), -1);
    setup::Records records;
    bool unusable = true;
    EXPECT_FALSE(setup::read_setup_file(records, unusable));
    EXPECT_EQ(records, setup::default_records());
    EXPECT_TRUE(unusable);
    EXPECT_FALSE(setup::write_record(1, "CALLEDFROM=SELF"));
    EXPECT_EQ(read_file("QVLSETUP.INI"), setup_bytes(108));
}

TEST_F(SetupFileTest, RecordsAreWrittenPaddedAndCutAtTheirPlace) {
    write_file("QVLSETUP.INI", setup_bytes(108));
    ASSERT_TRUE(setup::write_record(1, "CALLEDFROM=SELF"));
    // The text has 16 + 30 = 46 characters; the cut at 36 leaves 20 of the "#". Record 2, between
    // the two writes, must come through unchanged.
    ASSERT_TRUE(setup::write_record(3, "COMMANDLINE=NONE" + std::string(30, '#')));
    EXPECT_FALSE(files::is_open(setup::file_number));
    EXPECT_EQ(read_file("QVLSETUP.INI"),
              pad("CALLEDFROM=SELF") + pad("MENUMODE=teach") + "COMMANDLINE=NONE" + std::string(20, '#'));
    // Numbers outside 1 to 3 are refused before the file is opened, so a fourth record can never
    // lengthen it and spoil the count.
    EXPECT_FALSE(setup::write_record(0, "X"));
    EXPECT_FALSE(setup::write_record(4, "X"));
    EXPECT_EQ(fs::file_size("QVLSETUP.INI"), 108u);
}

TEST_F(SetupFileTest, DefaultsWrittenInOrderMakeAUsableFile) {
    const setup::Records defaults = setup::default_records();
    // Starts without a file: the first write creates it, and each one adds 36 bytes. The count
    // reaches 3 only after the last write, so a run broken off earlier leaves a file that readers
    // answer with the defaults.
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(setup::write_record(n, defaults[static_cast<size_t>(n - 1)]));
    EXPECT_EQ(setup::count_records(), 3);
    setup::Records records;
    bool unusable = true;
    EXPECT_TRUE(setup::read_setup_file(records, unusable));
    EXPECT_EQ(records, defaults);
}

// Reading must not depend on permission to write. The write has to report failure and leave the
// bytes alone, whichever of its steps fails.
TEST_F(SetupFileTest, AReadOnlySetupFileIsReadButNotWritten) {
    write_file("QVLSETUP.INI", setup_bytes(108));
    ASSERT_EQ(chmod("QVLSETUP.INI", 0444), 0);
    setup::Records records;
    bool unusable = true;
    EXPECT_TRUE(setup::read_setup_file(records, unusable));
    EXPECT_EQ(records[0], pad("CALLEDFROM=QVLMENU"));
    EXPECT_FALSE(setup::write_record(1, "CALLEDFROM=SELF"));
    EXPECT_EQ(read_file("QVLSETUP.INI"), setup_bytes(108));
}

TEST_F(SetupFileTest, AWriteProtectedDiscWithoutTheFileGivesDefaultsAndNoFile) {
    // Without write permission on the directory the open cannot create the file, so the count is
    // -1 here and not the 0 of a newly made one. TearDown gives the permission back.
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    EXPECT_EQ(setup::count_records(), -1);
    setup::Records records;
    bool unusable = true;
    EXPECT_FALSE(setup::read_setup_file(records, unusable));
    EXPECT_EQ(records, setup::default_records());
    EXPECT_FALSE(setup::write_record(1, "CALLEDFROM=SELF"));
    EXPECT_FALSE(fs::exists("QVLSETUP.INI"));
}

}  // namespace
