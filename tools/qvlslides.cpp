// qvlslides: a slideset from a teacher's own pictures. Each photograph
// becomes a slide of 640 by 464 pixels with 16 colours of its own; the
// captions and the tutorial come from UTF-8 texts or from the pictures'
// names. The four files are written together or not at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "platform/whole_file.h"
#include "shared/tutorial.h"
#include "tools/slide_picture.h"
#include "tools/slideset_writer.h"

namespace qvlslides {
namespace {

namespace fs = std::filesystem;

// The limit that run checks before a caption or a picture is read.
constexpr size_t most_images = pictures::directory_entries;
constexpr size_t tutorial_line_length = tutorial::line_length;
// Counts the whole settings line, so the CAPTIONn= in front of a caption takes its share of it.
constexpr size_t settings_line_length = slideset::settings_record_length - 2;

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: qvlslides NAME IMAGE... [--captions FILE] [--tutorial FILE] [--into DIR]\n"
                 "                 [--no-dither] [--replace]\n"
                 "  makes the slideset NAME from pictures: NAME.QVL, NAME.SET, NAME.QPL, NAME.TUT.\n"
                 "  NAME        1 to 8 letters, digits, _ or -\n"
                 "  IMAGE       a JPEG or PNG; 1 to 50 of them, one slide each, in this order.\n"
                 "              Each is fitted into 640 by 464 pixels, centred on black, and\n"
                 "              given 16 colours of its own.\n"
                 "  --captions FILE  one caption a line (UTF-8); without it, or for images\n"
                 "              beyond its lines, a slide's caption is its file's name\n"
                 "  --tutorial FILE  the tutorial text (UTF-8, at most 400 lines of 84\n"
                 "              characters; a line SLIDE n starts the text of slide n);\n"
                 "              without it, a tutorial that names each slide\n"
                 "  --into DIR  where to write the files (default: here, beside the programs)\n"
                 "  --no-dither plain areas of colour instead of dithered shades\n"
                 "  --replace   replace a slideset of that name that is already there\n"
                 "  Then install it with Slide Management on the menu, or ./SLIDEINS.EXE IN:NAME\n");
}

// Filled by parse; check_name then turns the name into upper case in place, so everything after
// it, main's closing message included, sees that form.
struct Options {
    std::string name;
    std::vector<std::string> images;
    // Empty means the option was not given. An option given with an empty word still counts as
    // given, and is tried as a path.
    std::optional<std::string> captions, tutorial;
    fs::path into = ".";
    bool dither = true, replace = false;
};

// A message for the user; exit code 1, or 2 for a usage error.
struct Failure {
    std::string message;
    // With 2, main adds a hint to use --help.
    int code = 1;
};

// Options may stand between the words, and the last of a repeated option wins. "birds a.png --into
// d b.png" gives the name birds, the images a.png and b.png, and the directory d. After "--" all
// the rest are words, so an image's name may begin with a dash.
std::optional<Failure> parse(const std::vector<std::string>& args, Options& o) {
    std::vector<std::string> words;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so that the loop does not read it again as
        // a word. It is taken even if it begins with a dash.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        std::string text;
        if (a == "--captions" || a == "--tutorial" || a == "--into") {
            if (!value(text)) return Failure{a + " needs a file or directory after it", 2};
            if (a == "--captions") o.captions = text;
            if (a == "--tutorial") o.tutorial = text;
            if (a == "--into") o.into = text;
        } else if (a == "--no-dither")
            o.dither = false;
        else if (a == "--replace")
            o.replace = true;
        else if (a == "--")
            words.insert(words.end(), args.begin() + static_cast<long>(i) + 1, args.end()), i = args.size();
        else if (a.size() > 1 && a[0] == '-')
            return Failure{"unknown option " + a, 2};
        else
            words.push_back(a);
    }
    // A single word is taken as the name, so it is the image that is missing.
    if (words.size() < 2) return Failure{words.empty() ? "no slideset name and no image" : "no image", 2};
    o.name = words[0];
    o.images.assign(words.begin() + 1, words.end());
    return std::nullopt;
}

// The name becomes part of file names and of settings lines, so a dot, a slash or a space is
// refused. The test for ASCII comes first, so that the locale cannot let other letters through.
std::optional<Failure> check_name(std::string& name) {
    bool ok = !name.empty() && name.size() <= 8;
    for (char c : name)
        ok = ok && static_cast<unsigned char>(c) < 0x80 &&
             (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
    if (!ok) return Failure{"the slideset name \"" + name + "\" is not allowed: use 1 to 8 letters, digits, _ or -"};
    // present compares upper-cased directory entries with names made from this one, so it would
    // find nothing if the name stayed in lower case.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::nullopt;
}

// Expects the name as check_name leaves it, in upper case.
std::vector<std::string> slideset_files(const std::string& name) {
    return {name + ".QVL", name + ".SET", name + ".QPL", name + ".TUT"};
}

// Files of the directory that the programs would take for one of `names`
// (they find names without regard to case).
std::vector<fs::path> present(const fs::path& dir, const std::vector<std::string>& names) {
    // One name can have several matches: where case matters to the file system, birds.qvl and
    // BIRDS.QVL are both returned, each in its own spelling. A directory that cannot be opened
    // gives an empty list.
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        std::string upper = entry.path().filename().string();
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& n : names)
            if (upper == n) found.push_back(entry.path());
    }
    return found;
}

// Runs before any picture is decoded, so that a wrong directory is reported at once and not after
// the slow work. commit meets whatever changes in the directory after this.
std::optional<Failure> check_directory(const Options& o) {
    std::error_code error;
    if (!fs::is_directory(o.into, error))
        return Failure{"cannot write into " + o.into.string() + ": " +
                       (fs::exists(o.into, error) ? "not a directory" : "no such directory")};
    // Making and renaming files in a directory needs both the right to write and the right to
    // search it.
    if (::access(o.into.c_str(), W_OK | X_OK) != 0)
        return Failure{"cannot write into " + o.into.string() + ": " + std::strerror(errno)};
    if (o.replace) return std::nullopt;
    std::vector<fs::path> old = present(o.into, slideset_files(o.name));
    if (old.empty()) return std::nullopt;
    return Failure{old.front().string() + ": a slideset " + o.name +
                   " is already there (--replace makes the new one take its place)"};
}

// The lines of a UTF-8 text without their ends (LF or CR LF).
std::vector<std::string> split_lines(const std::string& text) {
    // A line end at the end of the text adds no empty line, but empty lines within it are kept, as
    // line numbers in messages depend on them: "a", an empty line and "b" give three entries. An
    // empty text gives none.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Converts one line; path and number, counted from 1, serve only the message. In the result each
// character is one byte, so callers can measure and cut it by size().
std::optional<Failure> in_code_page(const std::string& path, size_t number, const std::string& line, std::string& out) {
    std::string bad;
    if (cp437::from_utf8(line, out, bad)) return std::nullopt;
    return Failure{path + ":" + std::to_string(number) + ": " +
                   (bad.empty() ? std::string("the line is not UTF-8") : bad + " has no place in code page 437")};
}

// The length grows with the number: CAPTION9= takes 9 bytes and CAPTION10= takes 10, so from slide
// 10 on a caption has one byte less.
std::string settings_caption(size_t slide) { return "CAPTION" + std::to_string(slide) + "="; }

// A file's name as a caption: without its folder and extension, each
// character the code page lacks as a question mark, cut to fit.
std::string name_caption(const std::string& image, size_t slide) {
    // Only the last extension goes: lake.old.jpg becomes lake.old.
    const std::string stem = fs::path(image).stem().string();
    std::string out;
    for (size_t i = 0; i < stem.size();) {
        const unsigned char lead = static_cast<unsigned char>(stem[i]);
        // The length of a UTF-8 character from its first byte: 0xC3 starts one of two bytes. A
        // stray continuation byte counts as one, so the loop moves on whatever the name holds.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::string one, bad;
        // Converted one character at a time, so that one the code page lacks costs a single
        // question mark and not the whole name.
        out += cp437::from_utf8(stem.substr(i, length), one, bad) ? one : "?";
        i += length;
    }
    // Cut after the conversion, when a character is one byte, so none is split. A name too long is
    // shortened silently, whereas read_captions refuses a line too long from the captions file.
    return out.substr(0, settings_line_length - settings_caption(slide).size());
}

// Adds exactly one caption for each image when it succeeds, which make_slideset relies on to
// number them. With 5 images and 3 lines, slides 4 and 5 get their files' names. An empty line
// gives an empty caption, and lines beyond the last image are not looked at.
std::optional<Failure> read_captions(const Options& o, std::vector<std::string>& captions) {
    std::vector<std::string> lines;
    if (o.captions) {
        std::string text, error;
        if (!whole_file::read(*o.captions, text, error)) return Failure{error};
        lines = split_lines(text);
    }
    for (size_t n = 1; n <= o.images.size(); ++n) {
        if (n > lines.size()) {
            captions.push_back(name_caption(o.images[n - 1], n));
            continue;
        }
        std::string caption;
        // lines has entries only if a captions file was given, so o.captions holds a value here.
        if (auto f = in_code_page(*o.captions, n, lines[n - 1], caption)) return f;
        const size_t room = settings_line_length - settings_caption(n).size();
        if (caption.size() > room)
            return Failure{*o.captions + ":" + std::to_string(n) + ": the caption is " +
                           std::to_string(caption.size()) + " characters long; slide " + std::to_string(n) +
                           " holds at most " + std::to_string(room)};
        captions.push_back(caption);
    }
    return std::nullopt;
}

// SLIDE lines are passed on like any other; only the number of lines, their characters and their
// length are checked. After a failure the lines before the bad one remain in the result, and the
// caller gives up.
std::optional<Failure> read_tutorial(const std::string& path, std::vector<std::string>& tutorial) {
    std::string text, error;
    if (!whole_file::read(path, text, error)) return Failure{error};
    const std::vector<std::string> lines = split_lines(text);
    for (size_t n = 1; n <= lines.size(); ++n) {
        if (n > static_cast<size_t>(tutorial::records))
            return Failure{path + ":" + std::to_string(n) + ": the tutorial holds at most " +
                           std::to_string(tutorial::records) + " lines"};
        std::string line;
        if (auto f = in_code_page(path, n, lines[n - 1], line)) return f;
        // Measured after the conversion, so the limit is in characters and not in UTF-8 bytes.
        if (line.size() > tutorial_line_length)
            return Failure{path + ":" + std::to_string(n) + ": the line is " + std::to_string(line.size()) +
                           " characters long, a tutorial line at most " + std::to_string(tutorial_line_length)};
        tutorial.push_back(line);
    }
    return std::nullopt;
}

// Without a tutorial of the teacher's: one that names each slide.
std::vector<std::string> plain_tutorial(const std::string& name, const std::vector<std::string>& captions) {
    // A heading such as "BIRDS - 3 slides", an empty line, then a line like "SLIDE 1  lake" for
    // each caption. The captions are in the code page already, so cutting by bytes splits no
    // character.
    std::vector<std::string> lines{name + " - " + std::to_string(captions.size()) + " slides", ""};
    for (size_t n = 1; n <= captions.size(); ++n)
        lines.push_back(("SLIDE " + std::to_string(n) + "  " + captions[n - 1]).substr(0, tutorial_line_length));
    return lines;
}

// Writes only to the slide it is given, and not at all if the picture cannot be read. The slide's
// name is set by the caller.
std::optional<Failure> make_slide(const std::string& path, bool dither, slideset_writer::Slide& slide) {
    pictures::RgbImage photo;
    std::string error;
    if (!pictures::read_photo(path, slide_picture::slide_width, slide_picture::slide_height, photo, error))
        return Failure{error};
    // Fitted first, so that the 16 colours are chosen for the pixels of the slide, its black
    // borders included.
    const slide_picture::Quantized q = slide_picture::quantize(slide_picture::fit(photo), dither);
    slide.picture.image = q.image;
    slide.picture.palette = slideset_writer::palette_block(q.colours);
    return std::nullopt;
}

// The processors this process may run on.
size_t processors() {
    // Asks for the processors allowed to this process, which can be fewer than the machine has. If
    // the call fails, the work is done on one thread.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<size_t>(std::max(1, CPU_COUNT(&set)));
}

// The slides, a few at once: each picture is decoded, fitted and given its
// colours on a thread of its own. At most four at once, as a photograph of
// 100 megapixels takes most of a gigabyte while it is made.
std::optional<Failure> make_slides(const Options& o, std::vector<slideset_writer::Slide>& slides) {
    const size_t n = o.images.size();
    // Both vectors get their full size before a thread starts. Each worker then writes only to the
    // elements of its own image, which needs no lock.
    slides.assign(n, {});
    std::vector<std::optional<Failure>> failed(n);
    size_t next = 0;
    // Atomic because a worker sets it without holding the lock that take reads it under.
    std::atomic<bool> stop{false};
    std::mutex progress;
    // Taken and reported in order, under the lock.
    auto take = [&](size_t& i) {
        std::lock_guard<std::mutex> hold(progress);
        if (stop || next >= n) return false;
        i = next++;
        if (n > 1) std::fprintf(stderr, "qvlslides: image %zu of %zu: %s\n", i + 1, n, o.images[i].c_str());
        return true;
    };
    auto work = [&] {
        for (size_t i = 0; take(i);) {
            slides[i].name = "SLIDE" + std::to_string(i + 1);
            // The assignment is meant: it keeps the failure and tests whether there is one. Images
            // already taken by other threads are finished, but no new one is begun.
            if ((failed[i] = make_slide(o.images[i], o.dither, slides[i]))) stop = true;
        }
    };
    std::vector<std::thread> workers;
    // Counts from 1 because the calling thread works too: 3 images on 8 processors start 2
    // threads, and a single image starts none.
    for (size_t k = 1; k < std::min({n, processors(), size_t{4}}); ++k) workers.emplace_back(work);
    work();
    // failed may be read only after every worker has ended.
    for (std::thread& t : workers) t.join();
    // Images are taken in order, so every image before a failed one was made.
    for (auto& f : failed)
        if (f) return f;
    return std::nullopt;
}

// The texts are read before the pictures, so that a bad caption or tutorial line shows without
// waiting for the slides.
std::optional<Failure> make_slideset(const Options& o, slideset_writer::Slideset& s) {
    std::vector<std::string> captions;
    if (auto f = read_captions(o, captions)) return f;
    if (o.tutorial) {
        if (auto f = read_tutorial(*o.tutorial, s.tutorial)) return f;
    } else
        s.tutorial = plain_tutorial(o.name, captions);

    s.name = o.name;
    s.record = slideset::make_record(o.name + ".SET", o.name + ".TUT", 1);
    slideset::set_field(s.record, slideset::text_field_1, o.name + ": slides from pictures", ' ');
    slideset::set_field(s.record, slideset::text_field_2, std::to_string(o.images.size()) + " slides", ' ');
    s.settings = {"SLIDESET=" + o.name, "SLIDES=" + std::to_string(o.images.size())};
    // captions has one entry for each image in the same order, so CAPTIONn belongs to the slide
    // that make_slides names SLIDEn.
    for (size_t n = 1; n <= captions.size(); ++n) s.settings.push_back(settings_caption(n) + captions[n - 1]);

    return make_slides(o, s.slides);
}

// A file under a name of its own beside its target, flushed to the disc:
// a full disc shows here, before anything of the old slideset is touched.
bool stage(const fs::path& path, const fs::path& target, const std::string& bytes, std::string& error) {
    // O_EXCL refuses a name that exists, even as a symbolic link, so no other file is overwritten.
    // On failure here nothing is removed, as the file of that name is not ours.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + target.string() + ": " + std::strerror(errno);
        return false;
    }
    const char* at = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        // A write may take only part of the bytes; the loop goes on from there. If it stops early,
        // left stays above 0 and marks the failure.
        at += written, left -= static_cast<size_t>(written);
    }
    const bool ok = left == 0 && ::fsync(fd) == 0;
    // Kept now because close may change errno.
    const int why = errno;
    // close stands first so that the descriptor is closed even when writing failed. The message
    // gives the reason of the write or flush if that failed, otherwise that of close.
    if (::close(fd) != 0 || !ok) {
        error = "cannot write " + target.string() + ": " + std::strerror(ok ? errno : why);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

// Moves a file into place unless something of that name is there.
bool place(const fs::path& from, const fs::path& to) {
    // The kernel checks and moves in one step, so a file that turns up at the last moment is not
    // overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    std::error_code error;  // a file system without the exclusive move
    // symlink_status does not follow links, so a link that leads nowhere also counts as something
    // there. errno is set because commit builds its message from it.
    if (fs::exists(fs::symlink_status(to, error))) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// All files of the new slideset take their places, or none does and the
// old one is as it was: each is written in full first, the old files are
// moved aside, the new ones moved in, and only then are the old ones
// thrown away.
std::optional<Failure> commit(const fs::path& dir, const std::vector<slideset_writer::File>& files, bool replace) {
    // The process number keeps two runs in one directory from using the same temporary names.
    const std::string own = std::to_string(::getpid());
    std::vector<fs::path> staged, placed;
    std::vector<std::pair<fs::path, fs::path>> aside;
    // The order matters: new files leave first, so that the old ones find their names free, and
    // the staged ones go last. A staged file that was already moved has no entry under that name,
    // so its unlink does nothing. The message is built before undo is called, while errno still
    // belongs to the failed step.
    auto undo = [&](const std::string& message) {
        for (const fs::path& p : placed) ::unlink(p.c_str());
        for (auto it = aside.rbegin(); it != aside.rend(); ++it) ::rename(it->second.c_str(), it->first.c_str());
        for (const fs::path& p : staged) ::unlink(p.c_str());
        return Failure{message};
    };
    std::vector<std::string> names;
    for (const auto& file : files) {
        std::string error;
        // In the target's own directory, as a rename cannot cross file systems. BIRDS.QVL is
        // staged as .BIRDS.QVL.new1234 by process 1234.
        const fs::path path = dir / ("." + file.name + ".new" + own);
        if (!stage(path, dir / file.name, file.bytes, error)) return undo(error);
        staged.push_back(path);
        names.push_back(file.name);
    }
    if (replace)
        for (const fs::path& old : present(dir, names)) {
            // Keeps the old file's own spelling, so birds.qvl and BIRDS.QVL are moved to different
            // names and each can go back to its own.
            const fs::path away = dir / ("." + old.filename().string() + ".old" + own);
            if (::rename(old.c_str(), away.c_str()) != 0)
                return undo("cannot replace " + old.string() + ": " + std::strerror(errno));
            aside.emplace_back(old, away);
        }
    for (size_t i = 0; i < files.size(); ++i) {
        const fs::path target = dir / files[i].name;
        // Without replace, nothing was moved aside, so a file that appeared since check_directory
        // makes this fail and the new files are taken back.
        if (!place(staged[i], target)) return undo("cannot write " + target.string() + ": " + std::strerror(errno));
        placed.push_back(target);
    }
    // The new slideset is complete by now, so an old file that cannot be deleted is not reported
    // as a failure.
    for (const auto& moved : aside) {
        std::error_code ignored;
        fs::remove_all(moved.second, ignored);
    }
    return std::nullopt;
}

// Goes from the quick checks to the slow work, and only commit, the last step, writes to the
// directory. check_name must come before check_directory, which looks for the upper-case name.
std::optional<Failure> run(const std::vector<std::string>& args, Options& o) {
    if (auto f = parse(args, o)) return f;
    if (auto f = check_name(o.name)) return f;
    if (o.images.size() > most_images)
        return Failure{std::to_string(o.images.size()) + " images: a slideset holds at most " +
                       std::to_string(most_images) + " slides"};
    if (auto f = check_directory(o)) return f;
    slideset_writer::Slideset s;
    if (auto f = make_slideset(o, s)) return f;
    std::vector<slideset_writer::File> files;
    std::string error;
    if (!slideset_writer::make_files(s, files, error)) return Failure{error};
    return commit(o.into, files, o.replace);
}

}  // namespace
}  // namespace qvlslides

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Help is given only when it is the sole argument; beside others, --help reaches parse and is
    // an unknown option.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        qvlslides::usage(stdout);
        return 0;
    }
    // Kept outside run because the closing message needs the options as run leaves them.
    qvlslides::Options o;
    if (auto failure = qvlslides::run(args, o)) {
        std::fprintf(stderr, "qvlslides: %s\n", failure->message.c_str());
        if (failure->code == 2) std::fprintf(stderr, "try: qvlslides --help\n");
        return failure->code;
    }
    const std::string& n = o.name;
    const size_t count = o.images.size();
    std::printf(
        "qvlslides: wrote %s.QVL, %s.SET, %s.QPL and %s.TUT (%zu slide%s) into %s; install it with Slide "
        "Management on the menu, or ./SLIDEINS.EXE IN:%s\n",
        n.c_str(), n.c_str(), n.c_str(), n.c_str(), count, count == 1 ? "" : "s", o.into.c_str(), n.c_str());
    return 0;
}
