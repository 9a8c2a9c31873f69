// The slideset record and the picture library name rule.
#include <gtest/gtest.h>

#include <cstring>

#include "installer/tests/support.h"
#include "platform/files.h"
#include "shared/slideset.h"

namespace {

using namespace installer_tests;

// The three runs cover the whole record without a gap: 34 zero bytes, 73 spaces and 29 zero bytes
// make 136, the length of one record.
TEST(SlidesetRecord, EmptyRecordHasNoSignatureZeroNamesAndBlankTexts) {
    slideset::Record record = slideset::empty_record();
    EXPECT_FALSE(slideset::has_signature(record));
    std::string bytes = record_bytes(record);
    EXPECT_EQ(bytes.substr(0, 34), std::string(34, '\0'));
    EXPECT_EQ(bytes.substr(34, 73), std::string(73, ' '));
    EXPECT_EQ(bytes.substr(107, 29), std::string(29, '\0'));
}

TEST(SlidesetRecord, FieldsLieAtTheirOffsets) {
    slideset::Record record = slideset::make_record("ABC.SET", "XYZ.TUT", -2);
    std::string bytes = record_bytes(record);
    // The escape ends at the Q, which is no hex digit, so the literal is eight bytes long.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x1bQVL01\n\r"));
    EXPECT_TRUE(slideset::has_signature(record));
    // The explicit length keeps the padding zeros in the expected string; without it the literal
    // would end at the first of them.
    EXPECT_EQ(bytes.substr(8, 13), std::string("ABC.SET\0\0\0\0\0\0", 13));
    EXPECT_EQ(bytes.substr(107, 13), std::string("XYZ.TUT\0\0\0\0\0\0", 13));
    // As a 16-bit number -2 is 0xFFFE, stored low byte first.
    EXPECT_EQ(static_cast<uint8_t>(bytes[124]), 0xFE);
    EXPECT_EQ(static_cast<uint8_t>(bytes[125]), 0xFF);
    EXPECT_EQ(slideset::tutorial_flag(record), -2);
    // field_name drops the zero padding, while field_text gives all 13 bytes of the field.
    EXPECT_EQ(slideset::field_name(record, slideset::settings_name_field), "ABC.SET");
    EXPECT_EQ(slideset::field_text(record, slideset::settings_name_field).size(), 13u);
}

TEST(SlidesetRecord, LongTextIsCutToItsField) {
    slideset::Record record = slideset::make_record("ABCDEFGHIJKLMNOP", "", 0);
    // Sixteen letters are cut to the 13 that fit bytes 8 to 20, with no closing zero; byte 21 must
    // not be touched.
    EXPECT_EQ(slideset::field_text(record, slideset::settings_name_field), "ABCDEFGHIJKLM");
    EXPECT_EQ(record[21], 0);
}

TEST(SlidesetRecord, PictureLibraryNameComesFromTheSettingsName) {
    struct Case {
        std::string settings, library;
    };
    // Everything from ".SET" on gives way to ".QPL", and earlier dots stay. Without ".SET" the
    // result is "QPL" alone, without a dot.
    const Case cases[] = {
        {"ABC.SET", "ABC.QPL"},
        {std::string("ABC.SET\0\0\0\0\0\0", 13), "ABC.QPL"},
        {"A.B.SET", "A.B.QPL"},
        {"XY.SETUP", "XY.QPL"},
        {"ABC.DAT", "QPL"},
        {"abc.set", "QPL"},  // the rule looks for ".SET" as written
        {"", "QPL"},
    };
    for (const Case& c : cases) EXPECT_EQ(slideset::picture_library_name(c.settings), c.library) << c.settings;
}

TEST(SlidesetRecord, RecordCountIsWholeRecords) {
    EXPECT_EQ(slideset::record_count(0), 0);
    EXPECT_EQ(slideset::record_count(135), 0);
    EXPECT_EQ(slideset::record_count(136), 1);
    // 409 is 3 * 136 + 1, and the odd byte is no record.
    EXPECT_EQ(slideset::record_count(409), 3);
    EXPECT_EQ(slideset::record_count(-1), 0);
}

TEST(SlidesetRecord, ControlDatabaseRecordsReadThroughTheFileLayer) {
    fs::path dir = testing_support::scratch_dir("control-read");
    slideset::Record first = slideset::make_record("ONE.SET", "", 0);
    slideset::Record second = slideset::make_record("TWO.SET", "TWO.TUT", 1);
    write_file(dir / "QVL_CTRL.DTA", record_bytes(first) + record_bytes(second));
    // The database is opened by its bare name, so the test moves into its directory and back
    // again.
    fs::path here = fs::current_path();
    fs::current_path(dir);
    files::reset();
    ASSERT_TRUE(files::open_random(1, slideset::control_database, slideset::record_length));
    EXPECT_EQ(slideset::record_count(files::length(1)), 2);
    slideset::Record read{};
    // Records count from 1. Reading the second before the first shows that the number sets the
    // position, not the order of reading.
    ASSERT_TRUE(slideset::read_control_record(1, 2, read));
    EXPECT_EQ(read, second);
    ASSERT_TRUE(slideset::read_control_record(1, 1, read));
    EXPECT_EQ(read, first);
    files::close_all();
    fs::current_path(here);
}

}  // namespace
