// qpltool's commands: look into, draw, build and take apart picture
// libraries (.QPL) and picture files (.QPX). Drawing goes through the
// picture library component itself, on the emulated display.
#include "tools/qpltool_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "pictures/picture_routines.h"
#include "pictures/qpl.h"
#include "pictures/qpl_encoder.h"
#include "platform/dos_text.h"
#include "platform/files.h"
#include "platform/vga.h"
#include "platform/whole_file.h"

namespace qpltool {
namespace {

namespace fs = std::filesystem;
using namespace pictures;

// Where the command's output and messages go.
struct Output {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};
// Shared by all the commands. run() sets it before it dispatches, so nothing here should print to
// stdout or stderr directly.
Output output;

// The defaults and the lists of names are repeated here by hand; the ones that count are in
// mode_option, cmd_render and palette_named, and a change there needs one here.
constexpr const char* help_text =
    "usage: qpltool COMMAND ...\n"
    "\n"
    "  qpltool list LIB.QPL\n"
    "      the directory: number, name, offset, layout, stored position, size, parcels\n"
    "  qpltool info SOURCE [NAME]\n"
    "      the seven words of the picture information and the header fields\n"
    "  qpltool render SOURCE [NAME] OUT.png [--mode M] [--at X,Y] [--background C]\n"
    "      shows the picture with the library's own show operation on the cleared\n"
    "      screen of mode M (default 12, colour C, default 0) at its stored position\n"
    "      or at X,Y (16-bit numbers), and writes the whole screen as an indexed PNG\n"
    "      of colour numbers; exit 0 when the show succeeded, 1 when it failed\n"
    "  qpltool build OUT.QPL NAME=IMAGE.png[@X,Y][:nibble][:palette=P] ... [--palette P] [--mode M]\n"
    "  qpltool build OUT.QPX IMAGE.png[@X,Y][:nibble][:palette=P] [--palette P] [--mode M]\n"
    "      encodes images at stored position X,Y (default 0,0) in the byte-row layout\n"
    "      (or the nibble layout); true-colour images are mapped to the nearest colour\n"
    "      of P: standard (the mode's own colours, the default), menu-front,\n"
    "      menu-title, catalogue-title or catalogue-pages (the programs' ramps);\n"
    "      :palette=P after an image maps that image alone\n"
    "  qpltool extract LIB.QPL NAME OUT.png [--mode M]\n"
    "      the picture's own rectangle as an indexed PNG\n"
    "\n"
    "SOURCE is a .QPL library (NAME required) or a .QPX picture file.\n"
    "Exit status: 0 success, 1 failure, 2 usage error.\n";

// Thrown by usage() and caught in run(). It does not derive from std::exception, so the catch of
// std::runtime_error in cmd_build lets it pass, and a usage error keeps its own exit status.
struct UsageError {
    std::string message;
};

// Being noreturn, it lets a check such as "if (!kind) usage(...)" guard the lines after it, and
// lets functions with a result end in it.
[[noreturn]] void usage(const std::string& message) { throw UsageError{message}; }

// For failures of the work itself, as opposed to mistakes in the command line, which go through
// usage().
int fail(const std::string& message) {
    std::fprintf(output.err, "qpltool: %s\n", message.c_str());
    return exit_failed;
}

using dos_text::upper;

enum class Kind { library, picture_file };

// Goes by the extension alone, in either case, and opens nothing: a.qpl is a library even if no
// such file exists.
std::optional<Kind> kind_of(const std::string& path) {
    std::string ext = upper(fs::path(path).extension().string());
    if (ext == ".QPL") return Kind::library;
    if (ext == ".QPX") return Kind::picture_file;
    return std::nullopt;
}

// The whole text must be a number, so "12x" and an empty text fail. std::from_chars takes no plus
// sign, hence the removal of one. After a failure `value` may already hold the leading digits, so
// use it only when this returns true.
bool parse_int(std::string_view text, long& value) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// A 16-bit number written signed or unsigned: -1 and 65535 are the same.
bool parse_word(std::string_view text, int16_t& value) {
    long v = 0;
    if (!parse_int(text, v) || v < -32768 || v > 65535) return false;
    // Going through uint16_t keeps the low 16 bits: 40000 becomes 40000 - 65536 = -25536.
    value = static_cast<int16_t>(static_cast<uint16_t>(v));
    return true;
}

// Splits at the first comma; a second one ends up in the text for `b` and makes it fail. `a` may
// be changed even when the result is false.
bool parse_pair(std::string_view text, long& a, long& b) {
    size_t comma = text.find(',');
    return comma != std::string_view::npos && parse_int(text.substr(0, comma), a) &&
           parse_int(text.substr(comma + 1), b);
}

// Splits the words into positional ones and the --options this command takes.
struct Words {
    std::vector<std::string> positional;
    // Name with its dashes, and value, in the order given.
    std::vector<std::pair<std::string, std::string>> options;

    // The search runs to the end, so the last of several equal options wins.
    std::optional<std::string> option(const std::string& name) const {
        std::optional<std::string> found;
        for (const auto& [n, v] : options)
            if (n == name) found = v;
        return found;
    }
};

// Takes --name=value and --name value. Each known option needs a value, so there are no bare
// switches here; an unknown name is a usage error.
Words split_words(const std::vector<std::string>& args, std::initializer_list<const char*> known) {
    Words words;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "--" and words with a single dash count as positional.
        if (a.size() > 2 && a.starts_with("--")) {
            std::string name = a, value;
            size_t eq = a.find('=');
            bool inline_value = eq != std::string::npos;
            if (inline_value) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
            }
            bool ok = false;
            for (const char* k : known) ok = ok || name == k;
            if (!ok) usage("unknown option " + name);
            if (!inline_value) {
                if (i + 1 >= args.size()) usage(name + " needs a value");
                // The next word is taken whatever it looks like, so that "--at -5,10" works
                // without an equals sign.
                value = args[++i];
            }
            words.options.emplace_back(name, value);
        } else {
            words.positional.push_back(a);
        }
    }
    return words;
}

// Returns an entry of the picture library's own mode table. A given number is looked up before it
// is accepted, which is what makes the dereference at the end valid; the default 12 relies on
// being in the table.
const ModeEntry& mode_option(const Words& words) {
    long number = 12;
    if (auto m = words.option("--mode")) {
        if (!parse_int(*m, number) || !find_mode_entry(static_cast<int>(number)))
            usage("--mode " + *m + ": not a mode of the picture library (1, 2, 3, 7, 8, 9, 12, 13)");
    }
    return *find_mode_entry(static_cast<int>(number));
}

// The screen of a mode, cleared to one colour, with its standard palette.
void clear_screen(const ModeEntry& mode, int colour) {
    // The mode has to be set before the pixels are filled, since they are drawn on the screen it
    // sets up.
    vga::set_mode(mode.number);
    for (int y = 0; y < mode.height; ++y)
        for (int x = 0; x < mode.width; ++x) vga::put_pixel(x, y, static_cast<uint8_t>(colour));
}

// Does not set the mode itself: clear_screen or palette_named has done so before each call, and
// `mode` only tells how many colours to read.
std::vector<Rgb> standard_palette(const ModeEntry& mode) {
    std::vector<Rgb> palette;
    for (int i = 0; i < mode.colours; ++i) {
        uint32_t c = vga::rgb_of(static_cast<uint8_t>(i));
        palette.push_back({static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    }
    return palette;
}

// Copies the emulated screen as colour numbers, not RGB values, so it must run after the show and
// before the mode is set again.
Image screen_image(const ModeEntry& mode) {
    Image image;
    image.width = mode.width;
    image.height = mode.height;
    vga::indices(image.pixels);
    return image;
}

// Why `path` cannot be read as a source, or "" when it can.
std::string unreadable(const std::string& path) {
    std::string why;
    // Opened only to learn the reason for a failure; a descriptor that was obtained is closed at
    // once.
    int fd = whole_file::open_regular(path, why);
    if (fd >= 0) ::close(fd);
    return why;
}

std::string cannot_read(const std::string& path, const std::string& why) {
    return "cannot read " + path + (why.empty() ? "" : ": " + why);
}

// The component opens DOS files by name in the current directory, as the
// programs do. The tool goes to the source's own directory for the while
// and hands the component the source's own name: the file is read where it
// is, nothing is copied.
class InPlace {
  public:
    // A failure puts its reason in why_ and returns instead of throwing. The object then still
    // exists and its destructor still runs, so callers must ask ready() before they use name().
    explicit InPlace(const std::string& path) {
        // Tested before the change of directory, because a relative path counts from where the
        // command was started.
        why_ = unreadable(path);
        if (!why_.empty()) return;
        fs::path source(path);
        name_ = source.filename().string();
        // The file layer takes a plain name: no separator, drive or "..".
        if (name_.find_first_of("\\:") != std::string::npos || name_.find("..") != std::string::npos) {
            why_ = "the picture library takes no name with \\, : or ..";
            return;
        }
        // A place to come back to, also from a directory that may not be read.
        home_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (home_ < 0) {
            why_ = std::string("the current directory: ") + std::strerror(errno);
            return;
        }
        fs::path dir = source.parent_path();
        // A bare file name has an empty parent: the source is already in the current directory and
        // no move is needed.
        if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
            why_ = std::strerror(errno);
            return;
        }
        // The component starts from a fresh state in the new directory, with nothing kept from an
        // earlier command in the same process.
        files::reset();
        reset_library();
    }
    // Undoes the constructor's work: the library is reset before the file layer, and then the
    // process returns to its first directory. Anything needed from library_state() or
    // placed_header() must be copied or printed before this runs.
    ~InPlace() {
        reset_library();
        files::reset();
        // home_ is still -1 when the constructor gave up before opening it; the directory was not
        // changed then.
        if (home_ >= 0) {
            if (::fchdir(home_) != 0) std::fprintf(output.err, "qpltool: cannot go back to the current directory\n");
            ::close(home_);
        }
    }
    // Not copyable, since a second object would close the same descriptor and change the directory
    // back twice.
    InPlace(const InPlace&) = delete;
    InPlace& operator=(const InPlace&) = delete;

    bool ready() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    std::string name() const { return name_ + '\0'; }  // as the component takes names

  private:
    int home_ = -1;
    std::string name_, why_;
};

std::string word_text(int16_t v) { return std::to_string(v); }

void print_header(const PictureHeader& h) {
    std::fprintf(output.out, "flags %02Xh (%s layout%s)\n", h.flags, h.nibble() ? "nibble" : "byte-row",
                 h.has_palette() ? ", palette block" : "");
    std::fprintf(output.out, "information byte %u\n", h.info_byte);
    std::fprintf(output.out, "last parcel %u\n", h.last_parcel);
    // last_parcel is an index, so a value of 2 prints three parcels. The number comes from the
    // file, and the bound max_parcels keeps the loop inside the array.
    for (int k = 0; k <= h.last_parcel && k < max_parcels; ++k)
        std::fprintf(output.out, "parcel %d: %u rows, %u bytes\n", k, h.parcels[size_t(k)].rows,
                     h.parcels[size_t(k)].bytes);
    std::fprintf(output.out, "start offset %u\n", h.start_offset);
    std::fprintf(output.out, "stored position %d,%d to %d,%d\n", h.x1, h.y1, h.x2, h.y2);
    std::fprintf(output.out, "edge masks %02Xh %02Xh\n", h.left_mask, h.right_mask);
    std::fprintf(output.out, "row width %u\n", h.row_width);
}

// A library read in place for its listing: the directory and the headers
// the entries point at, each read on its own, so that the rest of the file
// (which may be large) is never read.
class Library {
  public:
    // Leaves either an open descriptor or a reason in why_; ready() goes by the reason.
    explicit Library(const std::string& path) { fd_ = whole_file::open_regular(path, why_); }
    ~Library() {
        if (fd_ >= 0) ::close(fd_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool ready() const { return why_.empty(); }
    const std::string& why() const { return why_; }

    // All of `bytes` from `offset`, or false.
    bool read_at(uint32_t offset, std::span<uint8_t> bytes) const {
        size_t done = 0;
        while (done < bytes.size()) {
            // pread may return fewer bytes than asked for, so the loop goes on from `done`. The
            // explicit offset means that no read depends on where the last one ended.
            ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
            // A read interrupted by a signal is tried again; zero bytes, the end of the file,
            // counts as failure below.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

  private:
    int fd_ = -1;
    std::string why_;
};

// Lists what the directory claims, one line an entry. An entry without a readable header is marked
// on its line and the listing goes on, still with a success status.
int cmd_list(const std::vector<std::string>& args) {
    Words words = split_words(args, {});
    if (words.positional.size() != 1) usage("list takes one library");
    const std::string& path = words.positional[0];
    if (kind_of(path) != Kind::library) usage(path + ": a library name ends in .QPL");
    Library library(path);
    if (!library.ready()) return fail(cannot_read(path, library.why()));
    std::array<uint8_t, directory_size> bytes{};
    if (!library.read_at(0, bytes)) return fail(path + ": shorter than the 606-byte directory");
    std::span<const uint8_t, directory_size> directory(bytes);
    // One byte, so it can claim up to 255 entries. The claimed number is printed as it stands, but
    // the loop below stops at directory_entries.
    int count = bytes[0];
    std::fprintf(output.out, "%d entries%s\n", count, count > directory_entries ? " (only 50 can be read)" : "");
    std::fprintf(output.out, "%-3s %-8s %10s %-9s %-22s %-9s %s\n", "NO", "NAME", "OFFSET", "LAYOUT", "POSITION",
                 "SIZE", "PARCELS");
    for (int i = 0; i < count && i < directory_entries; ++i) {
        std::string name = entry_name(directory, i);
        // Names are raw bytes from the file; anything outside printable ASCII is shown as a
        // question mark, so that it cannot upset the terminal or the columns.
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
        uint32_t offset = entry_offset(directory, i);
        std::array<uint8_t, header_size> head{};
        if (!library.read_at(offset, head)) {
            std::fprintf(output.out, "%-3d %-8s %10u (no header there)\n", i + 1, name.c_str(), offset);
            continue;
        }
        PictureHeader h = parse_header(head);
        std::string position =
            std::to_string(h.x1) + "," + std::to_string(h.y1) + "-" + std::to_string(h.x2) + "," + std::to_string(h.y2);
        // Both corners belong to the picture, hence the + 1: from column 10 to 19 is 19 - 10 + 1 =
        // 10 columns.
        std::string size = std::to_string(h.x2 - h.x1 + 1) + "x" + std::to_string(h.y2 - h.y1 + 1);
        std::fprintf(output.out, "%-3d %-8s %10u %-9s %-22s %-9s %d\n", i + 1, name.c_str(), offset,
                     h.nibble() ? "nibble" : "byte-row", position.c_str(), size.c_str(), h.last_parcel + 1);
    }
    return exit_ok;
}

// Prints the seven words that the component returns, then the header it has parsed on the way.
int cmd_info(const std::vector<std::string>& args) {
    Words words = split_words(args, {});
    if (words.positional.empty() || words.positional.size() > 2) usage("info takes SOURCE [NAME]");
    const std::string& path = words.positional[0];
    auto kind = kind_of(path);
    if (!kind) usage(path + ": SOURCE must be a .QPL library or a .QPX picture file");
    if (*kind == Kind::library && words.positional.size() != 2) usage("info of a library needs a picture NAME");
    if (*kind == Kind::picture_file && words.positional.size() != 1) usage("info of a .QPX file takes no NAME");
    // Must live until print_header has run, because its destructor resets the library state that
    // the header is read from.
    InPlace space(path);
    if (!space.ready()) return fail(cannot_read(path, space.why()));
    std::array<int16_t, 7> info{};
    int16_t got = 0;
    if (*kind == Kind::library) {
        // The component's routines report success as -1, so anything else is a failure.
        if (qpl_open(space.name()) != -1) return fail(path + ": not a picture library (no 606-byte directory)");
        got = qpl_info(info, words.positional[1] + '\0');
        // Closed before `got` is judged, so that both outcomes leave the library closed.
        qpl_close();
        if (got != -1) return fail(path + ": no picture " + words.positional[1] + " (or its header is unreadable)");
    } else {
        got = qpl_file_info(info, space.name());
        if (got != -1) return fail(path + ": the picture header is unreadable");
    }
    std::fprintf(output.out, "information:");
    for (int16_t w : info) std::fprintf(output.out, " %s", word_text(w).c_str());
    std::fprintf(output.out, "\n");
    print_header(library_state().header);
    return exit_ok;
}

struct Shown {
    bool ok = false;
    std::string why;  // when not
};

// Shows the picture on a cleared screen through the component, as the
// programs show theirs.
Shown show_on_screen(const std::string& path, Kind kind, const std::string& name, const ModeEntry& mode, int background,
                     int16_t x, int16_t y, PictureHeader* placed = nullptr) {
    // Done before the source is opened, so even an unreadable source leaves a cleared screen in
    // the right mode; cmd_render writes that screen out before it reports the failure.
    clear_screen(mode, background);
    InPlace space(path);
    if (!space.ready()) return {false, cannot_read(path, space.why())};
    // The component is told the mode and given its buffer before anything is opened or shown.
    qpl_set_mode(static_cast<int16_t>(mode.number));
    qpl_alloc_buffer(0);
    Shown shown;
    if (kind == Kind::library) {
        std::array<int16_t, 7> info{};
        if (qpl_open(space.name()) != -1) return {false, path + ": not a picture library (no 606-byte directory)"};
        // Asked for first so that a missing picture gets its own message, apart from a show that
        // fails halfway.
        if (qpl_info(info, name + '\0') != -1)
            return {false, path + ": no picture " + name + " (or its header is unreadable)"};
        shown.ok = qpl_show(x, y, 0, 0, name + '\0') == -1;
        if (!shown.ok) shown.why = path + ": the show of " + name + " failed (a parcel is short or cannot be drawn)";
    } else {
        shown.ok = qpl_show_file(x, y, 0, 0, space.name()) == -1;
        if (!shown.ok) shown.why = path + ": the show failed (the header or a parcel is short, or cannot be drawn)";
    }
    // Copied while `space` still exists, since leaving this function resets the library. The early
    // returns above leave *placed untouched, so a caller may use it only when the result is ok.
    if (placed) *placed = placed_header();
    return shown;
}

// All words and options are checked before anything is drawn, so a usage error leaves no output
// file behind.
int cmd_render(const std::vector<std::string>& args) {
    Words words = split_words(args, {"--mode", "--at", "--background"});
    const auto& pos = words.positional;
    if (pos.size() < 2 || pos.size() > 3) usage("render takes SOURCE [NAME] OUT.png");
    auto kind = kind_of(pos[0]);
    if (!kind) usage(pos[0] + ": SOURCE must be a .QPL library or a .QPX picture file");
    if (*kind == Kind::library && pos.size() != 3) usage("render of a library needs a picture NAME");
    if (*kind == Kind::picture_file && pos.size() != 2) usage("render of a .QPX file takes no NAME");
    const ModeEntry& mode = mode_option(words);
    long background = 0;
    // The range depends on the mode, so the mode has to be settled first. With 16 colours, 0 to 15
    // pass and 16 is refused.
    if (auto c = words.option("--background");
        c && (!parse_int(*c, background) || background < 0 || background >= mode.colours))
        usage("--background " + *c + ": a colour number of mode " + std::to_string(mode.number) + " (0 to " +
              std::to_string(mode.colours - 1) + ")");
    int16_t x = 800, y = 0;  // beyond the last column: the stored position
    if (auto at = words.option("--at")) {
        // Uses parse_word rather than parse_pair, so that coordinates wrap as 16-bit numbers:
        // 65535,0 means column -1.
        size_t comma = at->find(',');
        if (comma == std::string::npos || !parse_word(std::string_view(*at).substr(0, comma), x) ||
            !parse_word(std::string_view(*at).substr(comma + 1), y))
            usage("--at " + *at + ": X,Y with 16-bit numbers");
    }
    std::string name = *kind == Kind::library ? pos[1] : "";
    Shown shown = show_on_screen(pos[0], *kind, name, mode, static_cast<int>(background), x, y);
    std::string error;
    // An output that cannot be written is a failure like any other, not a
    // mistake in the command line.
    if (!write_indexed_png(pos.back(), screen_image(mode), standard_palette(mode), error)) return fail(error);
    // The PNG has been written by now even when the show failed, so whatever was drawn can be
    // looked at; the status still tells of the failure.
    return shown.ok ? exit_ok : fail(shown.why);
}

// Shows the picture at its stored position on a screen of colour 0, then cuts its rectangle out of
// that screen. The result is thus what the component draws, not a separate decoding.
int cmd_extract(const std::vector<std::string>& args) {
    Words words = split_words(args, {"--mode"});
    const auto& pos = words.positional;
    if (pos.size() != 3) usage("extract takes LIB.QPL NAME OUT.png");
    if (kind_of(pos[0]) != Kind::library) usage(pos[0] + ": a library name ends in .QPL");
    const ModeEntry& mode = mode_option(words);
    PictureHeader h;
    Shown shown = show_on_screen(pos[0], Kind::library, pos[1], mode, 0, 800, 0, &h);
    if (!shown.ok) return fail(shown.why);
    Image screen = screen_image(mode);
    // Clips the rectangle to the screen: on one 640 columns wide, columns -8 to 700 become 0 to
    // 639. The PNG is then smaller than the stored rectangle.
    int x1 = std::max<int>(h.x1, 0), y1 = std::max<int>(h.y1, 0);
    int x2 = std::min<int>(h.x2, mode.width - 1), y2 = std::min<int>(h.y2, mode.height - 1);
    // Clipping a rectangle that lies wholly outside crosses its ends: starting at 650 on 640
    // columns gives x1 = 650 and x2 = 639.
    if (x2 < x1 || y2 < y1) return fail(pos[1] + ": its rectangle lies off the screen");
    Image part;
    part.width = x2 - x1 + 1;
    part.height = y2 - y1 + 1;
    // Row by row from the top, and left to right within a row, the order in which an Image holds
    // its pixels.
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) part.pixels.push_back(screen.at(x, y));
    std::string error;
    if (!write_indexed_png(pos[2], part, standard_palette(mode), error)) return fail(error);
    return exit_ok;
}

// Turns a palette's name into the colours that images are matched against. It also sets the
// display's mode, which discards what is on the screen, so it belongs to building and not to a
// command that has drawn something.
std::vector<Rgb> palette_named(const std::string& name, const ModeEntry& mode) {
    struct Named {
        const char* name;
        const ProgramPictures* program;
        int16_t selector;
    };
    // The name as given on the command line, the program whose pictures hold the ramp, and which
    // of its ramps to take.
    constexpr Named ramps[] = {{"menu-front", &menu_pictures, 0},
                               {"menu-title", &menu_pictures, 1},
                               {"catalogue-title", &catalogue_pictures, 0},
                               {"catalogue-pages", &catalogue_pictures, 1}};
    // Comes before standard_palette, which reads the colours from the display.
    vga::set_mode(mode.number);
    if (name == "standard") return standard_palette(mode);
    for (const Named& r : ramps) {
        if (name != r.name) continue;
        // A ramp is refused for other modes rather than cut or filled up to their number of
        // colours.
        if (mode.colours != 16) usage("--palette " + name + ": the ramps are palettes of 16 colours");
        std::vector<Rgb> palette;
        for (const auto& c : ramp_colours(*r.program, r.selector)) palette.push_back(rgb_of_dac(c[0], c[1], c[2]));
        return palette;
    }
    usage("--palette " + name + ": standard, menu-front, menu-title, catalogue-title or catalogue-pages");
}

std::vector<Rgb> palette_option(const Words& words, const ModeEntry& mode) {
    return palette_named(words.option("--palette").value_or("standard"), mode);
}

// IMAGE.png[@X,Y][:nibble][:palette=P]; the palette given there maps this
// image alone, so one library can hold pictures drawn for different ramps.
PictureSource picture_source(std::string text, const ModeEntry& mode, std::vector<Rgb> palette) {
    // The suffixes are taken off from the end, so their order is fixed. From
    // a.png@8,16:nibble:palette=menu-front first the palette goes, then :nibble, then @8,16, and
    // a.png is left to be read.
    PictureSource source;
    source.mode = mode.number;
    const std::string palette_suffix = ":palette=";
    if (size_t at = text.rfind(palette_suffix); at != std::string::npos) {
        // `palette` was passed by value, so replacing it here does not touch the palette of the
        // other images. All after the last :palette= is taken as the name, so a :nibble behind it
        // makes the name unknown.
        palette = palette_named(text.substr(at + palette_suffix.size()), mode);
        text.resize(at);
    }
    const std::string nibble_suffix = ":nibble";
    if (text.size() > nibble_suffix.size() && text.ends_with(nibble_suffix)) {
        source.layout = Layout::nibble;
        text.resize(text.size() - nibble_suffix.size());
    }
    size_t at = text.rfind('@');
    if (at != std::string::npos) {
        long x = 0, y = 0;
        if (parse_pair(std::string_view(text).substr(at + 1), x, y)) {
            // 32767 is the largest signed 16-bit number. Negative positions are refused here,
            // although --at of render takes them.
            if (x < 0 || y < 0 || x > 32767 || y > 32767) usage(text + ": the position must be 0 or more");
            source.x = static_cast<int>(x);
            source.y = static_cast<int>(y);
            text.resize(at);
        }
    }
    std::string error;
    // Thrown as a runtime_error, which cmd_build turns into a failure: an unreadable image is not
    // a mistake in the command line.
    if (!read_png(text, palette, source.image, error)) throw std::runtime_error(error);
    return source;
}

// Turns an encoder's error into the same exception as an unreadable image, with `what` naming the
// picture concerned.
std::vector<uint8_t> encode_or_throw(const PictureSource& source, const std::string& what) {
    Encoded record = encode_picture(source);
    if (!record.ok()) throw std::runtime_error(what + ": " + record.error);
    return record.bytes;
}

// Both kinds of output are built wholly in memory first, and one write at the end serves both.
int cmd_build(const std::vector<std::string>& args) {
    Words words = split_words(args, {"--palette", "--mode"});
    const auto& pos = words.positional;
    if (pos.size() < 2) usage("build takes OUT.QPL NAME=IMAGE.png ... or OUT.QPX IMAGE.png");
    auto kind = kind_of(pos[0]);
    if (!kind) usage(pos[0] + ": the output must end in .QPL or .QPX");
    const ModeEntry& mode = mode_option(words);
    std::vector<Rgb> palette = palette_option(words, mode);
    std::vector<uint8_t> bytes;
    try {
        if (*kind == Kind::picture_file) {
            if (pos.size() != 2) usage("a .QPX file holds one picture: build OUT.QPX IMAGE.png");
            bytes = encode_or_throw(picture_source(pos[1], mode, palette), pos[1]);
        } else {
            // The first positional word is the output, so it is not counted among the pictures.
            if (pos.size() - 1 > static_cast<size_t>(directory_entries)) usage("a library holds at most 50 pictures");
            std::vector<LibraryEntry> entries;
            for (size_t i = 1; i < pos.size(); ++i) {
                // The first equals sign ends the name, so the one in a later :palette= stays with
                // the image.
                size_t eq = pos[i].find('=');
                if (eq == std::string::npos) usage(pos[i] + ": library pictures are given as NAME=IMAGE.png");
                std::string name = pos[i].substr(0, eq);
                if (!valid_picture_name(name)) usage(pos[i] + ": a picture name is 1 to 8 letters and digits");
                // Put in capitals before the comparison, so that abc and ABC count as the same
                // name given twice.
                name = upper(name);
                for (const auto& e : entries)
                    if (e.name == name) usage(pos[i] + ": the name " + name + " is given twice");
                std::string image = pos[i].substr(eq + 1);
                entries.push_back({name, encode_or_throw(picture_source(image, mode, palette), image)});
            }
            Encoded library = build_library(entries);
            if (!library.ok()) return fail(library.error);
            bytes = std::move(library.bytes);
        }
    } catch (const std::runtime_error& e) {
        return fail(e.what());
    }
    std::string error;
    // Reached only after each picture was read and encoded, so a bad image leaves an existing
    // output file as it was.
    if (!write_file_atomically(pos[0], bytes, error)) return fail(error);
    return exit_ok;
}

// Picks the command and passes on the words after it. The commands return their exit status; usage
// errors leave as exceptions.
int dispatch(const std::vector<std::string>& args) {
    if (args.empty()) usage("no command given");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(help_text, output.out);
        return exit_ok;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // --help anywhere after the command wins before the command's own checks, so it works with
    // otherwise incomplete words.
    for (const auto& a : rest)
        if (a == "--help") {
            std::fputs(help_text, output.out);
            return exit_ok;
        }
    if (command == "list") return cmd_list(rest);
    if (command == "info") return cmd_info(rest);
    if (command == "render") return cmd_render(rest);
    if (command == "build") return cmd_build(rest);
    if (command == "extract") return cmd_extract(rest);
    usage("unknown command " + command);
}

}  // namespace

// The entry point for main and for other callers that want the output on streams of their own. The
// streams are set anew on each call and are not closed here.
int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    output = {out, err};
    try {
        return dispatch(args);
    } catch (const UsageError& e) {
        // Printed to output.err, which was set before the try, so the message reaches the caller's
        // stream.
        std::fprintf(output.err, "qpltool: %s\nTry 'qpltool --help'.\n", e.message.c_str());
        return exit_usage;
    }
}

}  // namespace qpltool
