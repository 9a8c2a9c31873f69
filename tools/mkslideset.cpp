// mkslideset: writes a slideset's files (marker, settings, picture library,
// tutorial) into a directory, from a description file or, without one, the
// installer tests' small slideset ABC.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos_text.h"
#include "platform/vga.h"
#include "platform/whole_file.h"
#include "tools/demo_slideset.h"
#include "tools/slideset_writer.h"

namespace {

namespace fs = std::filesystem;

// The caller picks the stream: help that was asked for goes to stdout with exit status 0, and a
// wrong command line gets the same text on stderr with status 2.
void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: mkslideset DIR [DESCRIPTION [--pictures PNGDIR]]\n"
                 "  writes a slideset's files into DIR, which is made when it does not exist:\n"
                 "  without DESCRIPTION the small slideset ABC (ABC.QVL, ABC.SET, ABC.QPL, ABC.TUT);\n"
                 "  with it the slideset it describes, one statement a line (the three file\n"
                 "  names are DOS names in DIR: NAME of 1 to 8 characters, FILE.EXT 8.3):\n"
                 "    name NAME              the marker file NAME.QVL\n"
                 "    settings FILE.SET      the settings file; the picture library is FILE.QPL\n"
                 "    tutorial FILE.TUT      the tutorial file (the tutorial flag is set)\n"
                 "    title TEXT             the record's 40-character text\n"
                 "    subtitle TEXT          the record's 33-character text\n"
                 "    colours RRGGBB x16     the slides' own palette, colour numbers 0 to 15\n"
                 "    slide NAME IMAGE       a picture of the library, in this order\n"
                 "    settings-text FILE     the settings file's lines (47 characters at most)\n"
                 "    tutorial-text FILE     the tutorial's lines (84 characters at most, 400 lines)\n"
                 "  Text files are UTF-8 and are written in code page 437. An IMAGE is a PNG;\n"
                 "  an SVG name stands for PNGDIR/NAME.png, its rendering.\n");
}

// Returns the failure status as well as printing, so that main can end with one return statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "mkslideset: %s\n", message.c_str());
    return 1;
}

// The lines of a UTF-8 text file, in code page 437, without line ends.
bool read_lines(const fs::path& path, std::vector<std::string>& lines, std::string& error) {
    std::string text;
    if (!whole_file::read(path.string(), text, error)) return false;
    std::string bad;
    int number = 0;
    // A refusal leaves the offending character in `bad` and its line in `number`; together with
    // the path they make the message below.
    if (cp437::lines_from_utf8(text, lines, bad, number)) return true;
    error = path.string() + ":" + std::to_string(number) + ": " + bad + " is not in code page 437";
    return false;
}

// Takes exactly 16 words. `colours` may be half filled when this returns false, so the caller
// passes a temporary.
bool parse_colours(std::istringstream& words, std::array<pictures::Rgb, 16>& colours) {
    for (auto& colour : colours) {
        std::string hex;
        // The digits are checked before std::stoul sees them, because it would also accept a sign
        // or a 0x prefix, and would throw on a word without digits.
        if (!(words >> hex) || hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != hex.npos)
            return false;
        // FFAA00 gives 0xFFAA00: shifted by 16 it is FF, shifted by 8 it is FFAA, which the cast
        // cuts to AA, and the low byte is 00.
        unsigned long value = std::stoul(hex, nullptr, 16);
        colour = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    }
    // A seventeenth word refuses the line instead of being ignored.
    std::string more;
    return !(words >> more);
}

// The names of a slideset's files are DOS names in DIR, as the installer
// finds them there: the marker's NAME of 1 to 8 characters, the settings
// file an 8.3 name ending in .SET (the picture library takes its name from
// it), the tutorial file an 8.3 name. Anything else (a path, a long name
// that the record would cut) is refused rather than written somewhere.
bool dos_name_of(const std::string& statement, const std::string& name, std::string& refused) {
    std::string base, extension;
    const bool short_name = dos_text::split_83(name, base, extension);
    // The dot is looked for as well, since an empty extension alone need not tell ABC from ABC
    // with a dot at its end.
    if (statement == "name" && short_name && extension.empty() && name.find('.') == std::string::npos) return true;
    if (statement == "settings" && short_name && extension == "SET") return true;
    if (statement == "tutorial" && short_name) return true;
    const char* wanted = statement == "name"       ? "a DOS name of 1 to 8 characters (the marker file NAME.QVL)"
                         : statement == "settings" ? "a DOS 8.3 name ending in .SET"
                                                   : "a DOS 8.3 name";
    refused = statement + " takes " + wanted + ", not \"" + name + "\"";
    return false;
}

// What the description file says, before the images and texts it mentions are opened. An empty
// string means that the statement was not given. settings_text and tutorial_text hold file names,
// not the texts themselves.
struct Description {
    std::string name, settings, tutorial, title, subtitle;
    // Without a value the images are matched to the standard colours and the slides get no palette
    // of their own.
    std::optional<std::array<pictures::Rgb, 16>> colours;
    std::vector<std::pair<std::string, std::string>> slides;  // name, image
    std::string settings_text, tutorial_text;
};

// The statements that set one text of a description.
constexpr std::pair<std::string_view, std::string Description::*> text_statements[] = {
    {"name", &Description::name},
    {"settings", &Description::settings},
    {"tutorial", &Description::tutorial},
    {"title", &Description::title},
    {"subtitle", &Description::subtitle},
    {"settings-text", &Description::settings_text},
    {"tutorial-text", &Description::tutorial_text},
};

// One statement of a description into `d`; the fault when it is refused.
std::string statement(const std::string& word, std::string rest, Description& d) {
    // Only the names of files made in DIR lose their trailing blanks; titles and the names of text
    // files keep theirs.
    const bool file_name = word == "name" || word == "settings" || word == "tutorial";
    if (file_name) rest = std::string(dos_text::without_trailing_blanks(rest));
    std::string refused;
    if (file_name && !dos_name_of(word, rest, refused)) return refused;
    for (const auto& [text_word, text] : text_statements) {
        if (word == text_word) {
            // The table holds pointers to members, so this one line serves each text statement. A
            // statement given twice keeps its last text.
            d.*text = rest;
            return "";
        }
    }
    if (word == "colours") {
        std::istringstream hex(rest);
        // Parsed into a local array, so that a refused line leaves `d` as it was.
        std::array<pictures::Rgb, 16> colours{};
        if (!parse_colours(hex, colours)) return "colours takes 16 colours as RRGGBB";
        d.colours = colours;
    } else if (word == "slide") {
        std::istringstream parts(rest);
        std::string name, image, more;
        // Exactly two words are taken, so an image path cannot contain blanks.
        if (!(parts >> name >> image) || (parts >> more) || !pictures::valid_picture_name(name))
            return "slide takes a picture name (1 to 8 letters and digits) and an image";
        d.slides.emplace_back(name, image);
    } else {
        return "unknown statement " + word;
    }
    return "";
}

// Splits each line into its first word and the rest, and hands both to statement(). The first
// refusal ends the reading, with path and line number before the fault.
bool parse_description(const fs::path& path, Description& d, std::string& error) {
    std::string text;
    if (!whole_file::read(path.string(), text, error)) return false;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // a description with DOS line ends
        std::istringstream words(line);
        std::string word;
        // Blank lines and # lines are skipped after they were counted, so the reported number is
        // the line's place in the file.
        if (!(words >> word) || word[0] == '#') continue;
        std::string rest;
        // std::ws drops the blanks after the statement word, while blanks inside the text stay.
        // When nothing follows the word, `rest` stays empty and statement() decides.
        std::getline(words >> std::ws, rest);
        const std::string refused = statement(word, rest, d);
        if (!refused.empty()) {
            error = path.string() + ":" + std::to_string(number) + ": " + refused;
            return false;
        }
    }
    // This can only be judged after the last line, because statements may come in any order.
    // Colours, titles, the tutorial and the text files are optional.
    if (d.name.empty() || d.name.size() > 8 || d.settings.empty() || d.slides.empty()) {
        error = path.string() + ": a slideset needs a name of 1 to 8 characters, a settings file and slides";
        return false;
    }
    return true;
}

// Turns a description into a slideset ready to be written. On failure `s` may be partly filled and
// must not be used.
bool make_slideset(const fs::path& description, const fs::path& png_dir, slideset_writer::Slideset& s,
                   std::string& error) {
    Description d;
    if (!parse_description(description, d, error)) return false;
    // Images and texts are looked for beside the description, not in the current directory. For a
    // bare file name the parent is empty and the two are the same.
    const fs::path here = description.parent_path();

    s.name = d.name;
    s.record = slideset::make_record(d.settings, d.tutorial, d.tutorial.empty() ? 0 : 1);
    slideset::set_field(s.record, slideset::text_field_1, d.title, ' ');
    slideset::set_field(s.record, slideset::text_field_2, d.subtitle, ' ');
    // The text file is optional; without one the lines stay as the caller passed them.
    if (!d.settings_text.empty() && !read_lines(here / d.settings_text, s.settings, error)) return false;
    if (!d.tutorial_text.empty() && !read_lines(here / d.tutorial_text, s.tutorial, error)) return false;

    // The colours that read_png gets for each image: the description's own 16, or else those of
    // mode 12.
    std::vector<pictures::Rgb> palette;
    if (d.colours)
        palette.assign(d.colours->begin(), d.colours->end());
    else {
        // The graphics screen's standard colours.
        vga::set_mode(12);
        // Each value is unpacked as red, green and blue from the high byte down: 0x00AA55 becomes
        // 00, AA, 55.
        for (int i = 0; i < 16; ++i) {
            uint32_t c = vga::rgb_of(static_cast<uint8_t>(i));
            palette.push_back({static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
        }
    }
    for (const auto& [name, image] : d.slides) {
        fs::path file = here / image;
        // Only the file name survives: art/logo.svg is read from PNGDIR/logo.png. Two SVGs of the
        // same name in different directories would therefore share one PNG.
        if (file.extension() == ".svg") file = png_dir / fs::path(image).filename().replace_extension(".png");
        slideset_writer::Slide slide;
        slide.name = name;
        if (!pictures::read_png(file.string(), palette, slide.picture.image, error)) return false;
        if (d.colours) slide.picture.palette = slideset_writer::palette_block(*d.colours);
        s.slides.push_back(std::move(slide));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        usage(stdout);
        return 0;
    }
    fs::path png_dir = ".";
    // --pictures is recognised only after both DIR and DESCRIPTION. Cutting the list to two words
    // lets the checks below treat both forms alike.
    if (args.size() == 4 && args[2] == "--pictures") {
        png_dir = args[3];
        args.resize(2);
    }
    // A leading dash is refused in both places, so that a mistyped option does not become a
    // directory name.
    if (args.empty() || args.size() > 2 || args[0][0] == '-' || (args.size() == 2 && args[1][0] == '-')) {
        usage(stderr);
        return 2;
    }
    std::error_code made;
    // The directory is made before the description is read, so it exists even when the description
    // is then refused. The error code form keeps a failure from throwing.
    fs::create_directories(args[0], made);

    slideset_writer::Slideset s = demo_slideset::slideset();
    std::string error;
    if (args.size() == 2) {
        // Clears the demo slideset first; otherwise parts of ABC would remain in fields that the
        // description leaves unset.
        s = {};
        if (!make_slideset(args[1], png_dir, s, error)) return fail(error);
    }
    if (!slideset_writer::write(args[0], s, error))
        return fail("cannot write the slideset into " + args[0] + ": " + error);
    return 0;
}
