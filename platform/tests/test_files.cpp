// The DOS file layer: names, creation on open, write protection, records,
// text lines, deletion and injected faults, each in a scratch directory.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/trace.h"
#include "testing/file_size_limit.h"
#include "testing/run_program.h"

namespace {

namespace fs = std::filesystem;
using files::Error;
using testing_support::read_file;
using testing_support::write_file;

// Built from the range, so zero bytes stay in the string and can be compared.
std::string as_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A directory is iterated in no fixed order, so the names are sorted before a test compares them.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test runs with a scratch directory as the current one, since the names it opens are looked
// up there. The trace file lies beside that directory, not in it, so that entries() lists only
// what the test and the file layer made. The file layer's state outlives a test, which is why it
// is reset before and after.
class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = fs::current_path();
        dir_ = testing_support::scratch_dir("files");
        ASSERT_FALSE(dir_.empty());
        fs::current_path(dir_);
        files::reset();
        trace::open((dir_.parent_path() / (dir_.filename().string() + ".trace")).c_str());
    }
    void TearDown() override {
        files::reset();
        trace::open(nullptr);
        // A test may have left the directory at 0555, where nothing can be deleted; without this
        // remove_all would fail.
        chmod(dir_.c_str(), 0755);
        // The process must leave the directory before it is deleted, or the next test would start
        // in a place that is gone.
        fs::current_path(home_);
        fs::remove_all(dir_);
        fs::remove(trace_path());
    }
    fs::path trace_path() const { return dir_.parent_path() / (dir_.filename().string() + ".trace"); }
    // The trace lines without their clock.
    std::vector<std::string> traced() const {
        std::vector<std::string> events;
        std::istringstream in(read_file(trace_path()));
        // The clock ends at the first blank. A line without a blank is kept whole, because npos +
        // 1 wraps round to 0.
        for (std::string line; std::getline(in, line);) events.push_back(line.substr(line.find(' ') + 1));
        return events;
    }
    // 0555 still lets the directory be listed and entered, but takes away the right to create or
    // delete in it.
    void protect_directory() { ASSERT_EQ(chmod(dir_.c_str(), 0555), 0); }
    void make_read_only(const std::string& name) { ASSERT_EQ(chmod(name.c_str(), 0444), 0); }

    fs::path home_;
    fs::path dir_;
};

TEST(FilesErrorText, GivesTheRunTimeTexts) {
    const std::vector<std::pair<Error, std::string>> cases = {
        {Error::file_not_found, "File not found"},           {Error::path_not_found, "Path not found"},
        {Error::access_denied, "Permission denied"},         {Error::disk_full, "Disk full"},
        {Error::bad_file_number, "Bad file name or number"}, {Error::bad_record_number, "Bad record number"},
        {Error::input_past_end, "Input past end of file"},   {Error::device_io, "Device I/O error"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(files::error_text(error), text);
}

TEST_F(FilesTest, RandomBinaryAndOutputOpensCreateAnEmptyUpperCaseFile) {
    using Opener = bool (*)(int, std::string_view);
    // Lambdas without captures convert to one plain function pointer, which lets the random open,
    // with its extra record length, share the loop with the other two.
    const std::vector<std::pair<std::string, Opener>> openers = {
        {"probe.dat", [](int n, std::string_view name) { return files::open_random(n, name, 36); }},
        {"Pic.Qpl", [](int n, std::string_view name) { return files::open_binary(n, name); }},
        {"out.txt", [](int n, std::string_view name) { return files::open_output(n, name); }},
    };
    for (const auto& [name, open] : openers) {
        // The same number serves all three rounds, so each round also relies on the close before
        // it.
        ASSERT_TRUE(open(3, name)) << name;
        EXPECT_EQ(files::length(3), 0);
        files::close(3);
    }
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"OUT.TXT", "PIC.QPL", "PROBE.DAT"}));
    EXPECT_EQ(fs::file_size("PROBE.DAT"), 0u);
    // The trace keeps the order of creation, where entries() is sorted, and it names the files in
    // upper case as they were made.
    EXPECT_EQ(traced(), (std::vector<std::string>{"create PROBE.DAT", "create PIC.QPL", "create OUT.TXT"}));
}

TEST_F(FilesTest, TextInputOfAMissingFileFailsAndCreatesNothing) {
    // Input is the one kind of open that does not create: a missing file is an error and the
    // number stays free.
    EXPECT_FALSE(files::open_input(1, "korvan.cat"));
    EXPECT_EQ(files::last_error(), Error::file_not_found);
    EXPECT_FALSE(files::is_open(1));
    EXPECT_TRUE(entries(dir_).empty());
}

TEST_F(FilesTest, NamesAreFoundWithoutRegardToCase) {
    write_file("Mixed.Txt", "on disc\r\n");
    ASSERT_TRUE(files::open_random(2, "MIXED.TXT", 3));
    // Seven letters and the CR LF make 9 bytes; the length counts the line end, which read_line
    // drops below.
    EXPECT_EQ(files::length(2), 9);
    files::close(2);
    std::string line;
    ASSERT_TRUE(files::open_input(1, "mixed.txt"));
    ASSERT_TRUE(files::read_line(1, line));
    EXPECT_EQ(line, "on disc");
    EXPECT_EQ(files::find("mIxEd.TxT"), "Mixed.Txt");
    // A random open creates what it cannot find, so a second file MIXED.TXT would show here if the
    // search had minded the case.
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"Mixed.Txt"}));
}

// Mode 0300 lets a process enter and write a directory but not list it. A search without regard to
// case needs the list, so only a name spelt exactly as on disc can still be found, and a missing
// one must still be reported as not found.
TEST_F(FilesTest, ADirectoryThatCannotBeListedStillGivesExactNames) {
    write_file("ABC.DAT", "xyz");
    // The block runs in a child process, so giving up root there does not touch the other tests.
    // Ownership is changed while still root, and the group before the user, since setuid gives up
    // the right to do either. Exit code 20 means the rights could not be dropped, 21 that the mode
    // could not be set, and 1 that a check failed.
    EXPECT_EXIT(
        {
            // Root lists every directory: the check runs as an ordinary user.
            if (geteuid() == 0 && (chown(".", 65534, 65534) != 0 || chown("ABC.DAT", 65534, 65534) != 0 ||
                                   setgid(65534) != 0 || setuid(65534) != 0))
                std::_Exit(20);
            if (chmod(".", 0300) != 0) std::_Exit(21);
            bool ok = files::open_input(1, "ABC.DAT") && files::open_random(2, "ABC.DAT", 1) && files::length(2) == 3 &&
                      !files::open_input(3, "XYZ.DAT") && files::last_error() == Error::file_not_found;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FilesTest, SeveralMatchesTakeTheExactNameElseTheFirstSorted) {
    // Each file holds its own name, so that its contents tell which one was opened. They are made
    // in the reverse of sorted order, so the first one made is not the first one sorted.
    for (const char* name : {"abc.dat", "Abc.dat", "ABC.DAT"}) write_file(name, name);
    EXPECT_EQ(files::find("Abc.dat"), "Abc.dat");
    EXPECT_EQ(files::find("abc.dat"), "abc.dat");
    // No name matches exactly, so the order of the bytes decides: capitals sort before small
    // letters, which puts "ABC.DAT" ahead of "Abc.dat" and "abc.dat".
    EXPECT_EQ(files::find("aBC.dat"), "ABC.DAT");
    ASSERT_TRUE(files::open_binary(1, "abC.dat"));
    std::vector<uint8_t> got(16);
    // The buffer has room for 16 bytes, but the count returned is the 7 the file holds.
    EXPECT_EQ(files::read_bytes(1, 0, got), 7);
    EXPECT_EQ(as_text(got).substr(0, 7), "ABC.DAT");
}

TEST_F(FilesTest, NamesNamingAnotherPlaceAreRefused) {
    fs::create_directory("SUB");
    write_file("SUB/INNER.DAT", "x");
    // The eight zero bytes amount to an empty name, as a name ends at its first zero. Backslash
    // and colon are ordinary characters in a POSIX file name, so the file layer has to refuse them
    // itself.
    const std::vector<std::string> refused = {
        "",
        std::string(8, '\0'),
        "..",
        ".",
        "../OUTSIDE.DAT",
        "SUB/INNER.DAT",
        "SUB\\INNER.DAT",
        "C:INNER.DAT",
        "A:\\X.DAT",
        "..\\X.DAT",
    };
    for (const auto& name : refused) {
        // The size is shown because an empty name and one of zero bytes would otherwise look alike
        // in the message.
        SCOPED_TRACE("name of " + std::to_string(name.size()) + " bytes: " + name);
        EXPECT_FALSE(files::open_random(1, name, 10));
        EXPECT_EQ(files::last_error(), Error::path_not_found);
        EXPECT_FALSE(files::open_binary(1, name));
        EXPECT_EQ(files::last_error(), Error::path_not_found);
        EXPECT_FALSE(files::open_input(1, name));
        EXPECT_EQ(files::last_error(), Error::path_not_found);
        EXPECT_FALSE(files::open_output(1, name));
        EXPECT_EQ(files::last_error(), Error::path_not_found);
        EXPECT_FALSE(files::remove(name));
        EXPECT_EQ(files::last_error(), Error::path_not_found);
        // find has no error to give; an empty string is its answer for a refused name.
        EXPECT_EQ(files::find(name), "");
    }
    // An open that took "C:INNER.DAT" literally would have left a file of that name here.
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"SUB"}));
    EXPECT_EQ(entries(dir_ / "SUB"), (std::vector<std::string>{"INNER.DAT"}));
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "OUTSIDE.DAT"));
}

TEST_F(FilesTest, ANameEndsAtItsZeroBytes) {
    write_file("ABC.SET", "settings");
    // Seven characters and six zero bytes, 13 in all, like a name held in a field of fixed size.
    // The length must be given, or the string would stop at the first zero.
    const std::string field("abc.set\0\0\0\0\0\0", 13);
    EXPECT_EQ(files::find(field), "ABC.SET");
    ASSERT_TRUE(files::open_random(1, field, 49));
    // The 8 bytes of "settings" show that the existing file was opened and not a new, empty one.
    EXPECT_EQ(files::length(1), 8);
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"ABC.SET"}));
}

TEST_F(FilesTest, FileNumbersMustBeFreeAndInRange) {
    ASSERT_TRUE(files::open_random(4, "A.DAT", 36));
    EXPECT_FALSE(files::open_binary(4, "B.DAT"));
    EXPECT_EQ(files::last_error(), Error::bad_file_number);
    // The number is checked before the file is touched, so a refused open leaves no empty file
    // behind.
    EXPECT_FALSE(fs::exists("B.DAT"));
    // Valid numbers run from 1 to 255: 0 and 256 lie just outside, and 255 is accepted below.
    for (int number : {0, -1, 256}) {
        EXPECT_FALSE(files::open_random(number, "C.DAT", 36)) << number;
        EXPECT_EQ(files::last_error(), Error::bad_file_number);
    }
    EXPECT_TRUE(files::open_binary(255, "D.DAT"));
    std::vector<uint8_t> buffer(36);
    EXPECT_FALSE(files::read_record(9, 1, buffer));
    EXPECT_EQ(files::last_error(), Error::bad_file_number);
    // A number that is not open gives -1, which keeps it apart from an open file of length 0.
    EXPECT_EQ(files::length(9), -1);
}

TEST_F(FilesTest, ClosingAClosedNumberDoesNothing) {
    // Closing a number that was never opened counts as success, so callers may close without
    // asking first.
    EXPECT_TRUE(files::close(7));
    ASSERT_TRUE(files::open_random(7, "A.DAT", 10));
    ASSERT_TRUE(files::open_binary(8, "B.DAT"));
    EXPECT_TRUE(files::close(7));
    EXPECT_TRUE(files::close(7));
    EXPECT_FALSE(files::is_open(7));
    // Closing one number twice must not disturb its neighbour.
    EXPECT_TRUE(files::is_open(8));
    files::close_all();
    EXPECT_FALSE(files::is_open(8));
    EXPECT_EQ(files::length(8), -1);
    ASSERT_TRUE(files::open_random(7, "A.DAT", 10));  // the number is free again
}

TEST_F(FilesTest, ReadOnlyFileReadsButRefusesWritesEmptyingAndDeletion) {
    write_file("LOCKED.DAT", "0123456789");
    make_read_only("LOCKED.DAT");
    // Opening for random access succeeds on a read-only file; the refusal comes only with the
    // first write.
    ASSERT_TRUE(files::open_random(1, "locked.dat", 5));
    std::vector<uint8_t> record(5);
    // Records count from 1, so record 2 of 5 bytes covers bytes 5 to 9.
    ASSERT_TRUE(files::read_record(1, 2, record));
    EXPECT_EQ(as_text(record), "56789");
    EXPECT_FALSE(files::write_record(1, 1, files::bytes_of("XXXXX")));
    EXPECT_EQ(files::last_error(), Error::access_denied);
    // Record 3 would lie past the end of the 10 bytes; extending the file is refused just like
    // overwriting it.
    EXPECT_FALSE(files::write_record(1, 3, files::bytes_of("XXXXX")));
    EXPECT_EQ(files::last_error(), Error::access_denied);
    ASSERT_TRUE(files::open_binary(2, "LOCKED.DAT"));
    EXPECT_FALSE(files::write_bytes(2, 0, files::bytes_of("Y")));
    EXPECT_EQ(files::last_error(), Error::access_denied);
    files::close_all();
    EXPECT_FALSE(files::open_output(3, "LOCKED.DAT"));
    EXPECT_EQ(files::last_error(), Error::access_denied);
    EXPECT_FALSE(files::remove("LOCKED.DAT"));
    EXPECT_EQ(files::last_error(), Error::access_denied);
    EXPECT_EQ(read_file("LOCKED.DAT"), "0123456789");
}

TEST_F(FilesTest, WriteProtectedDiscRefusesCreationWritesAndDeletion) {
    write_file("QVL_CTRL.DTA", "record");
    protect_directory();
    EXPECT_FALSE(files::open_random(1, "NEW.DAT", 36));
    EXPECT_EQ(files::last_error(), Error::access_denied);
    EXPECT_FALSE(files::open_binary(1, "NEW.QPL"));
    EXPECT_EQ(files::last_error(), Error::access_denied);
    EXPECT_FALSE(files::open_output(1, "NEW.TXT"));
    EXPECT_EQ(files::last_error(), Error::access_denied);
    // Only the directory is protected here, not the file, yet emptying it is refused as well: the
    // directory stands for the whole disc.
    EXPECT_FALSE(files::open_output(1, "QVL_CTRL.DTA"));
    EXPECT_EQ(files::last_error(), Error::access_denied);

    // Reading still works on a protected disc, and so does a random open, as long as the file is
    // already there.
    ASSERT_TRUE(files::open_random(1, "qvl_ctrl.dta", 6));
    std::vector<uint8_t> record(6);
    ASSERT_TRUE(files::read_record(1, 1, record));
    EXPECT_EQ(as_text(record), "record");
    EXPECT_FALSE(files::write_record(1, 2, files::bytes_of("second")));
    EXPECT_EQ(files::last_error(), Error::access_denied);
    files::close(1);
    EXPECT_FALSE(files::remove("QVL_CTRL.DTA"));
    EXPECT_EQ(files::last_error(), Error::access_denied);
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"QVL_CTRL.DTA"}));
    EXPECT_EQ(read_file("QVL_CTRL.DTA"), "record");
}

TEST_F(FilesTest, RecordsPastTheEndReadAsZerosAndWritesExtendTheFile) {
    write_file("R.DAT", std::string("ABCDEFGHIJ"));
    ASSERT_TRUE(files::open_random(1, "R.DAT", 4));
    std::vector<uint8_t> record(4, 0xEE);
    // With 4-byte records, record 3 starts at byte 8 and finds only "IJ"; the rest of it, and
    // every later record, reads as zeros.
    const std::vector<std::pair<long, std::string>> reads = {
        {1, "ABCD"},
        {3, std::string("IJ\0\0", 4)},
        {4, std::string(4, '\0')},
        {1000, std::string(4, '\0')},
    };
    for (const auto& [n, expected] : reads) {
        // The filler is not zero, so zeros in the result must have come from the read itself.
        std::fill(record.begin(), record.end(), 0xEE);
        ASSERT_TRUE(files::read_record(1, n, record)) << n;
        EXPECT_EQ(as_text(record), expected) << n;
    }
    // Reading record 1000 must not have made the file longer.
    EXPECT_EQ(files::length(1), 10);

    // Record 5 covers bytes 16 to 19, so the length becomes 20 and bytes 10 to 15, which nobody
    // wrote, read as zeros.
    ASSERT_TRUE(files::write_record(1, 5, files::bytes_of("WXYZ")));
    EXPECT_EQ(files::length(1), 20);
    ASSERT_TRUE(files::write_record(1, 2, files::bytes_of("efgh")));
    files::close(1);
    EXPECT_EQ(read_file("R.DAT"), std::string("ABCDefghIJ\0\0\0\0\0\0WXYZ", 20));
}

TEST_F(FilesTest, RecordNumbersAndBufferSizesAreChecked) {
    ASSERT_TRUE(files::open_random(1, "R.DAT", 4));
    std::vector<uint8_t> record(4);
    std::vector<uint8_t> wrong(5);
    for (long n : {0L, -3L}) {
        EXPECT_FALSE(files::read_record(1, n, record));
        EXPECT_EQ(files::last_error(), Error::bad_record_number);
        EXPECT_FALSE(files::write_record(1, n, record));
        EXPECT_EQ(files::last_error(), Error::bad_record_number);
    }
    // The buffer must be exactly one record long; a wrong size is reported with the same error as
    // a bad record number.
    EXPECT_FALSE(files::write_record(1, 1, wrong));
    EXPECT_EQ(files::last_error(), Error::bad_record_number);
    // The byte offset of this record, (LONG_MAX - 1) * 4, does not fit in a long, so it has to be
    // refused before it is used.
    EXPECT_FALSE(files::write_record(1, LONG_MAX, record));
    EXPECT_FALSE(files::open_random(2, "S.DAT", 0));
    // None of the refused writes may have left a byte in the file.
    EXPECT_EQ(files::length(1), 0);
}

TEST_F(FilesTest, ByteAccessReadsWhatIsThere) {
    write_file("B.QPL", "0123456789");
    ASSERT_TRUE(files::open_binary(5, "b.qpl"));
    std::vector<uint8_t> buffer(6);
    // Byte positions count from 0, unlike record numbers: from 7 on there are 3 of the 10 bytes
    // left, and the rest of the buffer is not compared.
    EXPECT_EQ(files::read_bytes(5, 7, buffer), 3);
    EXPECT_EQ(as_text(buffer).substr(0, 3), "789");
    // Starting past the end is no error; it just yields no bytes.
    EXPECT_EQ(files::read_bytes(5, 50, buffer), 0);
    // Writing at 12 leaves a gap at bytes 10 and 11, which is filled with zeros, and the length
    // becomes 12 + 2 = 14.
    ASSERT_TRUE(files::write_bytes(5, 12, files::bytes_of("AB")));
    EXPECT_EQ(files::length(5), 14);
    files::close(5);
    EXPECT_EQ(read_file("B.QPL"), std::string("0123456789\0\0AB", 14));
}

TEST_F(FilesTest, TextLinesEndWithCrLfOrLfAndTheTextEndsAtCtrlZ) {
    const std::string long_line(5000, 'x');
    // A line end closes a line and does not open another: "ONE\r\nTWO\r\n" has two lines and
    // "\r\n" has one empty line. A last line without an end still counts, and whatever follows 1Ah
    // is never seen.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"ONE\r\nTWO\r\n", {"ONE", "TWO"}},
        {"ONE\nTWO\n", {"ONE", "TWO"}},
        {"ONE\r\n\r\nTHREE", {"ONE", "", "THREE"}},
        {"ONE\r\nTWO\x1A"
         "HIDDEN\r\n",
         {"ONE", "TWO"}},
        {"ONE\r\n\x1A", {"ONE"}},
        {"\x1A"
         "HIDDEN",
         {}},
        {"", {}},
        {"\r\n", {""}},
        {long_line + "\r\nEND", {long_line, "END"}},
    };
    for (const auto& [text, expected] : cases) {
        // Printed in escaped form, so that control characters show, and cut to 40 characters for
        // the sake of the long line.
        SCOPED_TRACE(::testing::PrintToString(text.substr(0, 40)));
        write_file("T.TXT", text);
        ASSERT_TRUE(files::open_input(1, "T.TXT"));
        std::vector<std::string> lines;
        std::string line;
        // at_end has to be true before the first read when there is no line at all, as with an
        // empty file or one that begins with 1Ah; otherwise the read inside would fail.
        while (!files::at_end(1)) {
            ASSERT_TRUE(files::read_line(1, line));
            lines.push_back(line);
        }
        EXPECT_EQ(lines, expected);
        EXPECT_FALSE(files::read_line(1, line));
        EXPECT_EQ(files::last_error(), Error::input_past_end);
        EXPECT_TRUE(files::at_end(1));
        files::close(1);
    }
}

TEST_F(FilesTest, OutputLinesEndWithCrLfAndReopeningEmpties) {
    ASSERT_TRUE(files::open_output(1, "orders.txt"));
    ASSERT_TRUE(files::write_line(1, "FIRST"));
    ASSERT_TRUE(files::write_line(1, ""));
    ASSERT_TRUE(files::write_line(1, "LAST"));
    files::close(1);
    EXPECT_EQ(read_file("ORDERS.TXT"), "FIRST\r\n\r\nLAST\r\n");
    // A different spelling finds the file written above and empties it; the single entry checked
    // below shows that no second one was made.
    ASSERT_TRUE(files::open_output(1, "Orders.Txt"));
    EXPECT_EQ(files::length(1), 0);
    files::close(1);
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"ORDERS.TXT"}));
}

TEST_F(FilesTest, OperationsNeedTheirOwnKindOfFile) {
    write_file("T.TXT", "line\r\n");
    ASSERT_TRUE(files::open_input(1, "T.TXT"));
    ASSERT_TRUE(files::open_random(2, "R.DAT", 4));
    std::vector<uint8_t> record(4);
    std::string line;
    // The number is open, but for another kind of access, and that is reported as a bad file
    // number.
    EXPECT_FALSE(files::read_record(1, 1, record));
    EXPECT_FALSE(files::write_line(1, "x"));
    EXPECT_FALSE(files::read_line(2, line));
    EXPECT_EQ(files::last_error(), Error::bad_file_number);
    files::close_all();
    EXPECT_EQ(read_file("T.TXT"), "line\r\n");
}

TEST_F(FilesTest, RemoveDeletesTheFileDosFinds) {
    write_file("Old.Dta", "x");
    EXPECT_FALSE(files::remove("MISSING.DAT"));
    EXPECT_EQ(files::last_error(), Error::file_not_found);
    EXPECT_TRUE(files::remove("OLD.DTA"));
    EXPECT_TRUE(entries(dir_).empty());
    // The trace gives the name as it stood on disc, not as it was asked for, and the failed
    // removal leaves no line.
    EXPECT_EQ(traced(), (std::vector<std::string>{"delete Old.Dta"}));
}

TEST_F(FilesTest, ADirectoryIsNoFile) {
    fs::create_directory("SUB.DAT");
    EXPECT_FALSE(files::open_random(1, "sub.dat", 10));
    // A directory is found under its name, so the answer is access denied and not file not found.
    EXPECT_EQ(files::last_error(), Error::access_denied);
    EXPECT_FALSE(files::open_input(1, "SUB.DAT"));
    EXPECT_FALSE(files::open_output(1, "SUB.DAT"));
    EXPECT_FALSE(files::remove("SUB.DAT"));
    EXPECT_EQ(files::last_error(), Error::access_denied);
    EXPECT_TRUE(fs::is_directory("SUB.DAT"));
}

// A FIFO or a device among the files is a file that cannot be opened, for
// every kind of open, and no open waits on it (a FIFO without a writer
// would hold the program forever); nothing is made in its place.
TEST_F(FilesTest, FifosAndDevicesCannotBeOpenedAndNeverBlock) {
    alarm(20);  // an open that waits ends the test rather than holding it
    ASSERT_EQ(mkfifo("PIPE.INI", 0644), 0);
    ASSERT_EQ(mkfifo("RO.INI", 0444), 0);
    // The link itself lies in the directory but leads to a device, so the kind of file has to be
    // judged by what the link leads to.
    fs::create_symlink("/dev/null", "NULL.DAT");
    for (const char* name : {"PIPE.INI", "ro.ini", "NULL.DAT"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(files::open_random(1, name, 36));
        EXPECT_EQ(files::last_error(), Error::access_denied);
        EXPECT_FALSE(files::open_binary(1, name));
        EXPECT_FALSE(files::open_input(1, name));
        EXPECT_EQ(files::last_error(), Error::access_denied);
        EXPECT_FALSE(files::open_output(1, name));
        EXPECT_FALSE(files::remove(name));
        EXPECT_FALSE(files::is_open(1));
    }
    protect_directory();  // a write-protected disc opens for reading only
    EXPECT_FALSE(files::open_random(1, "PIPE.INI", 36));
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"NULL.DAT", "PIPE.INI", "RO.INI"}));
    // The alarm belongs to the whole process; left running, it would end a later test.
    alarm(0);
}

// The directory may be shared: a link that leads out of it is read through
// but never written, emptied or deleted through; a link to a file of the
// same directory is a file like any other.
TEST_F(FilesTest, ALinkLeadingOutOfTheDirectoryCountsAsReadOnly) {
    // This file is outside the scratch directory, so TearDown does not delete it and the test does
    // so itself at its end.
    const fs::path outside = dir_.parent_path() / (dir_.filename().string() + ".outside");
    write_file(outside, std::string(108, 'o'));
    fs::create_symlink(outside, "QVLSETUP.INI");
    // The same target by a relative path, which must be judged by where it ends and not by how it
    // is written.
    fs::create_symlink("../" + dir_.filename().string() + ".outside", "REL.INI");
    fs::create_symlink(outside.string() + ".missing", "GONE.INI");
    for (const char* name : {"QVLSETUP.INI", "REL.INI"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(files::open_random(1, name, 36));
        std::vector<uint8_t> record(36);
        EXPECT_TRUE(files::read_record(1, 1, record));
        EXPECT_EQ(as_text(record), std::string(36, 'o'));
        EXPECT_FALSE(files::write_record(1, 1, files::bytes_of(std::string(36, 'x'))));
        EXPECT_EQ(files::last_error(), Error::access_denied);
        files::close(1);
        EXPECT_FALSE(files::open_output(1, name));
        EXPECT_EQ(files::last_error(), Error::access_denied);
        EXPECT_FALSE(files::remove(name));
        EXPECT_EQ(files::last_error(), Error::access_denied);
    }
    // A random open normally creates what is missing; following this link would create it outside
    // the directory.
    EXPECT_FALSE(files::open_random(1, "GONE.INI", 36));  // leads nowhere: not made there
    EXPECT_FALSE(fs::exists(outside.string() + ".missing"));
    EXPECT_EQ(read_file(outside), std::string(108, 'o'));

    write_file("REAL.DTA", "abcd");
    fs::create_symlink("REAL.DTA", "LINK.DTA");
    fs::create_directory("SUB");
    // A relative link starts from the directory it lies in, so this one leads back up to REAL.DTA,
    // and CHAIN.DTA reaches the same file through two links.
    fs::create_symlink("../REAL.DTA", "SUB/UP.DTA");
    fs::create_symlink("SUB/UP.DTA", "CHAIN.DTA");
    ASSERT_TRUE(files::open_random(1, "LINK.DTA", 4));
    EXPECT_TRUE(files::write_record(1, 1, files::bytes_of("wxyz")));
    files::close(1);
    ASSERT_TRUE(files::open_binary(1, "CHAIN.DTA"));  // a chain that ends back here
    // Byte 4 is just past the four bytes written through the other link, so the file grows to
    // "wxyz!".
    EXPECT_TRUE(files::write_bytes(1, 4, files::bytes_of("!")));
    files::close(1);
    EXPECT_EQ(read_file("REAL.DTA"), "wxyz!");
    EXPECT_TRUE(files::remove("LINK.DTA"));  // the link goes, the file stays
    EXPECT_EQ(read_file("REAL.DTA"), "wxyz!");
    fs::remove(outside);
}

TEST_F(FilesTest, InjectedFaultsFailAsDeviceErrors) {
    write_file("B.DAT", "0123");
    write_file("C.DAT", "keep");
    // Operations and names are taken in either case, with a blank allowed after the comma. The
    // last three entries have no colon, an unknown operation and no name, and they have no effect.
    files::set_faults("open:a.dat, WRITE:B.DAT,delete:c.dat,bogus,zap:D.DAT,open:");
    EXPECT_FALSE(files::open_random(1, "A.DAT", 4));
    EXPECT_EQ(files::last_error(), Error::device_io);
    EXPECT_FALSE(files::open_output(1, "A.dat"));
    EXPECT_EQ(files::last_error(), Error::device_io);
    // The fault strikes before the file is made, so a failed open leaves nothing on disc.
    EXPECT_FALSE(fs::exists("A.DAT"));

    ASSERT_TRUE(files::open_random(1, "b.dat", 4));
    EXPECT_FALSE(files::write_record(1, 2, files::bytes_of("WXYZ")));
    EXPECT_EQ(files::last_error(), Error::device_io);
    // The failed write of record 2 has not lengthened the file, and the number stays open for
    // reading.
    EXPECT_EQ(files::length(1), 4);
    std::vector<uint8_t> record(4);
    EXPECT_TRUE(files::read_record(1, 1, record));
    files::close(1);

    EXPECT_FALSE(files::remove("C.DAT"));
    EXPECT_EQ(files::last_error(), Error::device_io);
    EXPECT_EQ(read_file("C.DAT"), "keep");
    // The entry with the unknown operation named this file, yet opening and deleting it both work.
    EXPECT_TRUE(files::open_random(2, "D.DAT", 4));
    EXPECT_TRUE(files::remove("D.DAT"));

    // reset drops the faults, so the operations that failed above now succeed on the same names.
    files::reset();
    EXPECT_TRUE(files::open_random(1, "A.DAT", 4));
    EXPECT_TRUE(files::write_record(1, 2, files::bytes_of("WXYZ")));
    EXPECT_TRUE(files::remove("C.DAT"));
}

// A write the system stops part way (here at a file size limit) puts the
// file back as it was: no half record, no stray length.
TEST_F(FilesTest, AWriteStoppedPartWayLeavesTheFileAsItWas) {
    // 90 bytes are two and a half records of 36. Record 3 therefore overwrites bytes 72 to 89 and
    // extends the file from there, so undoing it takes both the old bytes and the old length.
    const std::string before = std::string(90, 'a');
    write_file("R.DAT", before);
    write_file("T.TXT", before);
    ASSERT_TRUE(files::open_random(1, "R.DAT", 36));
    ASSERT_TRUE(files::open_binary(2, "R.DAT"));
    ASSERT_TRUE(files::open_output(3, "T.TXT"));
    // With its CR LF this line takes 62 bytes and fits below the limit of 100; a second one would
    // end at 124.
    ASSERT_TRUE(files::write_line(3, std::string(60, 'b')));

    testing_support::FileSizeLimit limit;
    ASSERT_TRUE(limit.set(100));
    bool record_written = files::write_record(1, 3, files::bytes_of(std::string(36, 'R')));  // bytes 72 to 107
    // Results are only stored while the limit is on. It holds for the whole process, so a failure
    // message written to a file could run into it too.
    Error record_error = files::last_error();
    // Bytes 80 to 109 cross the limit as well, this time through the second number open on the
    // same file.
    bool bytes_written = files::write_bytes(2, 80, files::bytes_of(std::string(30, 'B')));
    Error bytes_error = files::last_error();
    bool line_written = files::write_line(3, std::string(60, 'c'));
    Error line_error = files::last_error();
    limit.lift();

    EXPECT_FALSE(record_written);
    EXPECT_EQ(record_error, Error::disk_full);
    EXPECT_FALSE(bytes_written);
    EXPECT_EQ(bytes_error, Error::disk_full);
    EXPECT_FALSE(line_written);
    EXPECT_EQ(line_error, Error::disk_full);
    files::close_all();
    EXPECT_EQ(read_file("R.DAT"), before);
    // The old contents went when the file was opened for output; what must survive is the one
    // complete line, without any part of the second.
    EXPECT_EQ(read_file("T.TXT"), std::string(60, 'b') + "\r\n");
}

}  // namespace
