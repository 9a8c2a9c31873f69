// The window back end: its key mapping, placement and presentation path in
// process, then the real thing: a program in an SDL2 window on a private
// Xvfb server, keys sent through X with xdotool, the window read back with
// an X screenshot.
#include <gtest/gtest.h>

#if defined(QVL_HAVE_WINDOW)
#define QVL_TEST_WINDOW 1
#endif

#ifdef QVL_TEST_WINDOW

#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/backend_window.h"
#include "platform/font.h"
#include "platform/vga.h"
#include "testing/run_program.h"
#include "testing/window_program.h"
#include "testing/window_suite.h"
#include "testing/xvfb.h"

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#if defined(__SANITIZE_ADDRESS__)
// SDL 2.26 leaves its D-Bus connection and some of the display driver's
// allocations behind at exit, which no program can free: leak checking
// here would only report those.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace {

namespace fs = std::filesystem;
namespace parts = backend::window_parts;
using keyboard::Key;
using testing_support::scratch_dir;

const fs::path echo_program = fs::path(QVL_TEST_PROGRAM_DIR) / "qvl_echo";

// --- In process: no display needed ------------------------------------

Key ext(int scan) { return Key{'\0', static_cast<char>(scan)}; }
Key chr(int code) { return Key(1, static_cast<char>(code)); }

TEST(WindowKeys, PressesGiveTheBiosKeysOrLeaveTheCharacterToTextInput) {
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        uint16_t mod;
        std::optional<Key> key;
    };
    const Case cases[] = {
        {SDL_SCANCODE_UP, SDLK_UP, 0, ext(72)},
        {SDL_SCANCODE_UP, SDLK_UP, KMOD_LSHIFT, ext(72)},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, ext(115)},
        {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_LALT, ext(161)},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, 0, ext(83)},
        {SDL_SCANCODE_F1, SDLK_F1, 0, ext(59)},
        {SDL_SCANCODE_F1, SDLK_F1, KMOD_RSHIFT, ext(84)},
        {SDL_SCANCODE_F10, SDLK_F10, KMOD_LCTRL, ext(103)},
        {SDL_SCANCODE_F10, SDLK_F10, KMOD_LALT, ext(113)},
        {SDL_SCANCODE_F11, SDLK_F11, 0, ext(133)},
        {SDL_SCANCODE_F11, SDLK_F11, KMOD_LSHIFT, ext(135)},
        {SDL_SCANCODE_F12, SDLK_F12, KMOD_LALT, ext(140)},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, chr(13)},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, chr(13)},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, chr(10)},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, chr(27)},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, chr(8)},
        {SDL_SCANCODE_TAB, SDLK_TAB, 0, chr(9)},
        {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, ext(15)},
        {SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, chr(1)},
        {SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, chr(26)},
        {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_LCTRL, chr(27)},
        {SDL_SCANCODE_2, SDLK_2, KMOD_LCTRL, ext(3)},
        {SDL_SCANCODE_Q, SDLK_q, KMOD_LALT, ext(16)},
        {SDL_SCANCODE_M, SDLK_m, KMOD_LALT, ext(50)},
        {SDL_SCANCODE_1, SDLK_1, KMOD_LALT, ext(120)},
        {SDL_SCANCODE_0, SDLK_0, KMOD_LALT, ext(129)},
        {SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LALT, ext(130)},
        {SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_RALT, ext(131)},
        {SDL_SCANCODE_F5, SDLK_F5, 0, ext(63)},
        {SDL_SCANCODE_F5, SDLK_F5, KMOD_LSHIFT, ext(88)},
        {SDL_SCANCODE_F12, SDLK_F12, KMOD_LCTRL, ext(138)},
        {SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LSHIFT, ext(71)},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_LALT, Key{}},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_LCTRL, ext(143)},
        // A layout's letters follow the layout: the key marked Z on a
        // German keyboard gives Alt-Z.
        {SDL_SCANCODE_Y, SDLK_z, KMOD_LALT, ext(44)},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, 0, ext(72)},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, 0, ext(76)},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT, ext(72)},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, std::nullopt},
        {SDL_SCANCODE_A, SDLK_a, 0, std::nullopt},
        {SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT | KMOD_CAPS, std::nullopt},
        {SDL_SCANCODE_SEMICOLON, 0xF6 /* ö */, 0, std::nullopt},
        // AltGr types the layout's third characters, as text.
        {SDL_SCANCODE_Q, SDLK_q, KMOD_MODE, std::nullopt},
        {SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL | KMOD_RALT, std::nullopt},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = parts::bios_key(c.scancode, c.keycode, c.mod);
        EXPECT_EQ(got, c.key) << SDL_GetScancodeName(c.scancode) << " mod " << c.mod;
    }
}

TEST(WindowKeys, TypedTextBecomesCodePage437AndDropsWhatItLacks) {
    struct Case {
        const char* utf8;
        std::string cp437;
    };
    const Case cases[] = {
        {"a", "a"},
        {"\xc3\xa9", "\x82"},                          // é
        {"\xc3\xb6\xc3\x9f\xc2\xbd", "\x94\xe1\xab"},  // öß½
        {"\xe2\x82\xac", ""},                          // € is not in the code page
        {"\t\x7f", ""},                                // no control codes by text
        {"\xff"
         "b",
         "b"},                     // a broken byte is skipped
        {"\xe2\x96\x91", "\xb0"},  // ░
    };
    for (const Case& c : cases) EXPECT_EQ(parts::cp437_text(c.utf8), c.cp437) << c.utf8;
}

TEST(WindowPlacement, IntegerScalingKeepsWholeMultiplesAt4To3CentredElseLetterboxed) {
    struct Case {
        int out_w, out_h, screen_w, screen_h;
        SDL_Rect place;
    };
    const Case cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {1280, 960, 640, 480, {0, 0, 1280, 960}},
        {1000, 700, 640, 480, {180, 110, 640, 480}},
        {1920, 1080, 640, 480, {320, 60, 1280, 960}},
        // The text screen's 400 lines fill the same 4:3 picture.
        {640, 480, 640, 400, {0, 0, 640, 480}},
        {1920, 1080, 640, 400, {320, 60, 1280, 960}},
        {640, 480, 320, 200, {0, 0, 640, 480}},
        // Smaller than the screen: as large as fits, with bars.
        {400, 400, 640, 480, {0, 50, 400, 300}},
        {800, 300, 640, 480, {200, 0, 400, 300}},
        {0, 0, 640, 480, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SDL_Rect got = parts::screen_rect(c.out_w, c.out_h, c.screen_w, c.screen_h, parts::Scale::integer);
        EXPECT_TRUE(SDL_RectEquals(&got, &c.place))
            << c.out_w << "x" << c.out_h << " for " << c.screen_w << "x" << c.screen_h << ": " << got.x << "," << got.y
            << " " << got.w << "x" << got.h;
    }
}

// A projector's or a monitor's whole screen: the 4:3 picture fills its
// height, the whole multiple that fits is taken with nearest pixels and
// only the rest is filtered, so no column comes out wider than another by
// more than a pixel.
TEST(WindowPlacement, SharpScalingFillsTheHeightWithColumnsOfOneWidth) {
    struct Case {
        int out_w, out_h, screen_w, screen_h;
        SDL_Rect place;
        int multiple_x, multiple_y;
    };
    const Case cases[] = {
        {1024, 768, 640, 480, {0, 0, 1024, 768}, 1, 1},
        {1280, 800, 640, 480, {106, 0, 1067, 800}, 1, 1},
        {1366, 768, 640, 480, {171, 0, 1024, 768}, 1, 1},
        {1920, 1080, 640, 480, {240, 0, 1440, 1080}, 2, 2},
        {2560, 1440, 640, 480, {320, 0, 1920, 1440}, 3, 3},
        {1280, 960, 640, 480, {0, 0, 1280, 960}, 2, 2},
        // The text screen's 400 lines on the same 4:3 picture.
        {1920, 1080, 640, 400, {240, 0, 1440, 1080}, 2, 2},
        {1280, 1024, 640, 400, {0, 32, 1280, 960}, 2, 2},
        // A small window: filtered down, bars on the long side.
        {400, 400, 640, 480, {0, 50, 400, 300}, 1, 1},
    };
    for (const Case& c : cases) {
        auto e = parts::enlargement(c.out_w, c.out_h, c.screen_w, c.screen_h, parts::Scale::sharp);
        std::string label = std::to_string(c.out_w) + "x" + std::to_string(c.out_h) + " for " +
                            std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h);
        EXPECT_TRUE(SDL_RectEquals(&e.place, &c.place))
            << label << ": " << e.place.x << "," << e.place.y << " " << e.place.w << "x" << e.place.h;
        EXPECT_EQ(e.multiple_x, c.multiple_x) << label;
        EXPECT_EQ(e.multiple_y, c.multiple_y) << label;
        if (c.out_w * 3 >= c.out_h * 4) {
            EXPECT_GE(e.place.h, c.out_h * 99 / 100) << label;
        }
        std::vector<int> widths = parts::column_widths(e, c.screen_w);
        auto [narrowest, widest] = std::minmax_element(widths.begin(), widths.end());
        EXPECT_LE(*widest - *narrowest, 1) << label;
        EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), e.place.w) << label;
    }
    // Exactly a whole multiple: the second step is no more than a copy.
    EXPECT_TRUE(parts::enlargement(1280, 960, 640, 480, parts::Scale::sharp).whole());
    EXPECT_FALSE(parts::enlargement(1920, 1080, 640, 480, parts::Scale::sharp).whole());
    // Whole multiples only: bars around twice the screen at 1920x1080.
    auto bars = parts::enlargement(1920, 1080, 640, 480, parts::Scale::integer);
    EXPECT_EQ(bars.place.h, 960);
    EXPECT_TRUE(bars.whole());
    EXPECT_EQ(parts::parse_scale(nullptr), parts::Scale::sharp);
    EXPECT_EQ(parts::parse_scale("sharp"), parts::Scale::sharp);
    EXPECT_EQ(parts::parse_scale("integer"), parts::Scale::integer);
    EXPECT_FALSE(parts::parse_scale("nearest"));
}

TEST(WindowPlacement, GeometryCarriedOverIsReadStrictly) {
    struct Case {
        const char* text;
        const char* read;
    };
    // Full screen and maximised are optional flags, in that order.
    const Case cases[] = {
        {"-8,20,800,600,1", "-8,20,800,600,1,0"},
        {"-8,20,800,600,1,1", "-8,20,800,600,1,1"},
        {"10,20,640,480,0,1", "10,20,640,480,0,1"},
        {"10,20,640,480", "10,20,640,480,0,0"},
    };
    for (const Case& c : cases) {
        auto g = parts::parse_geometry(c.text);
        ASSERT_TRUE(g) << c.text;
        EXPECT_EQ(parts::geometry_text(*g), c.read);
    }
    for (const char* bad : {"", "a,b,c,d", "1,2,3", "1,2,800,600,2", "1,2,800,600,0,2", "1,2,800,600,0,0,0",
                            "1,2,800,600x", "0,0,10,10", "0,0,99999999,600"})
        EXPECT_FALSE(parts::parse_geometry(bad)) << bad;
    EXPECT_FALSE(parts::parse_geometry(nullptr));
}

// Renders the uploaded texture onto a plain surface and reads it back.
std::vector<uint32_t> presented_pixels(parts::Frame& frame) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, vga::width(), vga::height(), 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::vector<uint32_t> pixels;
    if (parts::upload_frame(renderer, frame)) {
        SDL_RenderCopy(renderer, frame.texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        for (int y = 0; y < surface->h; ++y) {
            auto* row =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < surface->w; ++x) pixels.push_back(row[x] & 0xFFFFFF);
        }
    }
    parts::release_frame(frame);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    return pixels;
}

std::vector<uint32_t> expected_pixels() {
    std::vector<uint32_t> rgb;
    vga::rgb(rgb);
    for (auto& p : rgb) p &= 0xFFFFFF;
    return rgb;
}

TEST(WindowPresentation, TheTextureHoldsTheShownColoursInEveryKindOfMode) {
    parts::Frame frame;
    struct Case {
        int mode;
        bool refresh;
    };
    for (Case c : {Case{12, true}, Case{12, false}, Case{0, true}, Case{13, true}}) {
        vga::set_mode(c.mode);
        vga::set_dac(1, 63, 32, 0);
        if (c.mode == 13) {
            vga::set_dac(200, 10, 20, 30);
            for (int i = 0; i < 320; ++i) vga::memory(0xA0000)[i] = static_cast<uint8_t>(i);
        } else if (c.mode == 0) {
            uint8_t* text = vga::memory(0xB8000);
            text[0] = 'Q';
            text[1] = 0x1E;  // yellow on blue
        } else {
            vga::put_pixel(0, 0, 15);
            vga::put_pixel(639, 479, 12);
            for (int x = 10; x < 20; ++x) vga::put_pixel(x, 5, 1);
        }
        vga::set_refresh(c.refresh);
        auto got = presented_pixels(frame);
        auto want = expected_pixels();
        ASSERT_EQ(got.size(), want.size()) << "mode " << c.mode;
        size_t differing = 0;
        for (size_t i = 0; i < got.size(); ++i) differing += got[i] != want[i];
        EXPECT_EQ(differing, 0u) << "mode " << c.mode << " refresh " << c.refresh;
        if (!c.refresh) {
            EXPECT_EQ(got[0], 0u);
        }
        if (c.mode == 12 && c.refresh) {
            EXPECT_NE(got[10 + 5 * 640], 0u);
        }
    }
}

// --- No display to show a window on ---------------------------------------

// SDL falls back to drivers that show nothing (offscreen, dummy): a window
// there would wait for keys nobody can type. The program runs headless,
// says so, and its key script ends it as headless programs end.
TEST(WindowFallback, NoUsableDisplayRunsHeadlessWithTheMessage) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        bool module_beside = true;  // the window module lies beside the program
    };
    const Case cases[] = {
        {"no display named", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}},
        {"SDL's dummy driver", {{"SDL_VIDEODRIVER", "dummy"}}},
        {"SDL's offscreen driver", {{"SDL_VIDEODRIVER", "offscreen"}}},
        {"no window module", {{"SDL_VIDEODRIVER", "x11"}}, false},
    };
    for (const Case& c : cases) {
        fs::path dir = scratch_dir("window-none");
        auto env = c.env;
        env["QVL_DISPLAY"] = "window";
        fs::path program = echo_program;
        if (!c.module_beside) {
            program = dir / "ECHO.EXE";
            fs::copy_file(echo_program, program);
        }
        // A program that hangs is ended after 30 s and fails the case.
        auto run = testing_support::run_program("/bin/sh", dir, "{snap s}",
                                                {"-c", "exec timeout 30 \"$0\" 2>stderr.txt", program.string()}, env);
        EXPECT_EQ(run.exit_code, 3) << c.what;
        EXPECT_TRUE(fs::exists(dir / "s.txt")) << c.what;
        std::string said = testing_support::read_file(dir / "stderr.txt");
        EXPECT_NE(said.find("no window could be opened; running headless"), std::string::npos)
            << c.what << ": " << said;
        if (!c.module_beside) {
            EXPECT_NE(said.find(backend::window_module_name), std::string::npos) << said;
        }
        fs::remove_all(dir);
    }
}

// --- The real window under Xvfb -----------------------------------------

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * size_t(width) + size_t(x)) * 3;
        return uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
    }
};

Image load_png(const fs::path& path) {
    Image image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) return image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb = std::move(pixels);
    return image;
}

// The text a 640-pixel-wide screen shows at (x0, y0) of an image: rows of
// 8x16 cells, each a character of one colour on black, blanks trimmed.
std::vector<std::string> text_in(const Image& image, int x0, int y0, int rows) {
    std::vector<std::string> lines;
    for (int row = 0; row < rows; ++row) {
        std::string line;
        for (int column = 0; column < 80; ++column) {
            uint8_t bits[font::glyph_height]{};
            uint32_t ink = 0;
            bool one_colour = true;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 8; ++x) {
                    int px = x0 + column * 8 + x, py = y0 + row * 16 + y;
                    uint32_t p = (px < image.width && py < image.height) ? image.at(px, py) : 0;
                    if (p == 0) continue;
                    if (ink != 0 && p != ink) one_colour = false;
                    ink = p;
                    bits[y] |= static_cast<uint8_t>(0x80 >> x);
                }
            int c = one_colour ? font::recognise(bits) : -1;
            line += ink == 0 ? ' ' : c > 0 ? static_cast<char>(c) : '?';
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

using testing_support::ask_window_to_close;
using testing_support::Running;
using testing_support::shell;
using testing_support::start_program;
using testing_support::start_xserver;
using testing_support::stop_xserver;
using testing_support::wait_until;
using testing_support::window_of;
using testing_support::xserver;

// "x,y,w,h" of a window as X has it.
std::string geometry_of(const std::string& window) {
    std::istringstream in(shell("xdotool getwindowgeometry --shell " + window));
    std::map<std::string, std::string> field;
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos) field[line.substr(0, eq)] = line.substr(eq + 1);
    return field["X"] + "," + field["Y"] + "," + field["WIDTH"] + "," + field["HEIGHT"];
}

void send_keys(const std::string& window, const std::string& keys) {
    // Focus first and send without --window: synthetic events to a window
    // are marked as such and SDL may drop them.
    shell("xdotool windowfocus --sync " + window + " && xdotool key --delay 30 " + keys);
}

Image screen_of_display(const fs::path& dir) {
    fs::path shot = dir / "xshot.png";
    fs::remove(shot);
    shell("import -display " + xserver.display + " -window root " + shot.string() + " 2>/dev/null");
    return load_png(shot);
}

// The window's content at (x, y) equals the picture, pixel for pixel.
bool shows(const Image& display, int x0, int y0, const Image& picture) {
    if (picture.width == 0 || display.width < x0 + picture.width || display.height < y0 + picture.height) return false;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (display.at(x0 + x, y0 + y) != picture.at(x, y)) return false;
    return true;
}

class WindowOnX : public testing_support::WindowSuite {
  protected:
    void SetUp() override {
        WindowSuite::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(fs::exists(echo_program)) << echo_program;
    }

    // Starts the echo program and waits for its first key wait: the snap
    // "start" that the key script takes there.
    std::string start_echo(Running& run, const std::string& label, const std::string& keys,
                           const std::map<std::string, std::string>& env = {}) {
        fs::path dir = scratch_dir(label);
        start_program(run, echo_program, dir, "{snap start}" + keys, env);
        EXPECT_TRUE(wait_until([&] { return fs::exists(dir / "start.txt"); }, 15))
            << "the program never waited:\n"
            << run.trace() << testing_support::read_file(dir / "stderr.txt");
        std::string window = window_of(run.pid);
        EXPECT_FALSE(window.empty()) << "no window appeared";
        return window;
    }
};

TEST_F(WindowOnX, ScriptKeysThenRealKeysArriveAndTheWindowShowsTheScreen) {
    Running run;
    std::string window = start_echo(run, "window-keys", "z", {{"QVL_WINDOW_GEOMETRY", "0,0,640,480"}});
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(geometry_of(window), "0,0,640,480");
    auto start_rows = testing_support::read_file(run.dir / "start.txt");
    EXPECT_EQ(start_rows.rfind("READY", 0), 0u) << start_rows;

    send_keys(window, "a shift+a Up ctrl+c alt+x Alt_R+x F10 Return Print");
    ASSERT_TRUE(wait_until([&] { return fs::exists(run.dir / "QVLSCR00.PNG"); }, 10)) << "PrtSc wrote no screenshot";
    Image screenshot;
    ASSERT_TRUE(wait_until([&] { return (screenshot = load_png(run.dir / "QVLSCR00.PNG")).width == 640; }, 5));
    EXPECT_EQ(screenshot.height, 480);

    // The window, read back from X, shows what the screenshot shows.
    Image display;
    bool same = wait_until([&] { return shows(display = screen_of_display(run.dir), 0, 0, screenshot); }, 5);
    EXPECT_TRUE(same) << "the window does not show the emulated screen";
    auto rows = text_in(display, 0, 0, 30);
    // Right Alt is Alt on this layout, whose keys have no third characters.
    const std::vector<std::string> want{"READY", "122", "97", "65", "0 72", "3", "0 45", "0 45", "0 68", "13", ""};
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 11), want);

    send_keys(window, "Escape");
    ASSERT_TRUE(run.wait_exit(10));
    EXPECT_EQ(run.exit_code, 0);
    std::string trace = run.trace();
    for (const char* line :
         {" key z\n", " key A\n", " key {Up}\n", " key {F10}\n", " screenshot QVLSCR00.PNG\n", " exit 0\n"})
        EXPECT_NE(trace.find(line), std::string::npos) << line << " in\n" << trace;
}

TEST_F(WindowOnX, AGermanLayoutTypesItsOwnCharacters) {
    ASSERT_EQ(std::system("setxkbmap de 2>/dev/null"), 0) << "setxkbmap (package x11-xkb-utils) failed";
    struct Restore {
        ~Restore() { (void)std::system("setxkbmap us 2>/dev/null"); }
    } restore;
    // The server holds the layout before the program connects and reads
    // it, so that ö and ß are keys of their own and xdotool never has to
    // remap a spare key while the program reads the keys it sent.
    ASSERT_TRUE(wait_until([] { return shell("setxkbmap -query").find("de") != std::string::npos; }, 5))
        << shell("setxkbmap -query");
    ASSERT_NE(shell("xkbcomp -xkb \"$DISPLAY\" - 2>/dev/null").find("odiaeresis"), std::string::npos)
        << "no key gives ö";
    Running run;
    std::string window = start_echo(run, "window-layout", "", {{"QVL_WINDOW_GEOMETRY", "0,0,640,480"}});
    ASSERT_FALSE(window.empty());
    // ö and ß have keys of their own there; AltGr, which X reports as the
    // right Alt key, types the third characters: @ on Q, æ on A.
    send_keys(window, "odiaeresis ssharp y ISO_Level3_Shift+q ISO_Level3_Shift+a");
    std::vector<std::string> rows;
    bool typed = wait_until(
        [&] {
            rows = text_in(screen_of_display(run.dir), 0, 0, 7);
            return rows[5] == "145";
        },
        10);
    EXPECT_TRUE(typed);
    EXPECT_EQ(rows, (std::vector<std::string>{"READY", "148", "225", "121", "64", "145", ""}));
    send_keys(window, "Escape");
    ASSERT_TRUE(run.wait_exit(10));
    EXPECT_EQ(run.exit_code, 0);
}

TEST_F(WindowOnX, AHandOffOpensTheNextWindowWhereTheLastOneWas) {
    Running run;
    std::string first =
        start_echo(run, "window-handoff", "", {{"QVL_WINDOW_GEOMETRY", "40,30,800,600"}, {"QVL_SCALE", "integer"}});
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(geometry_of(first), "40,30,800,600");
    fs::copy_file(echo_program, run.dir / "ECHO2.EXE");
    // Its window module beside it, as in the package.
    fs::copy_file(fs::path(QVL_BIN_DIR) / backend::window_module_name, run.dir / backend::window_module_name);

    // The user moves and enlarges the window, then the program hands over.
    shell("xdotool windowmove --sync " + first + " 100 70 windowsize --sync " + first + " 960 720");
    ASSERT_TRUE(wait_until([&] { return geometry_of(first) == "100,70,960,720"; }, 5)) << geometry_of(first);
    // The program has seen its window's new place when it traces it.
    ASSERT_TRUE(wait_until([&] { return run.trace().find(" window-placed 100,70,960,720\n") != std::string::npos; }, 5))
        << run.trace();
    send_keys(first, "x");

    // The next program traces its start once its window is open (X may
    // well give the new window the old one's id).
    auto starts = [&] {
        std::string trace = run.trace();
        size_t first_start = trace.find(" start QVL_ECHO\n");
        return first_start != std::string::npos &&
               trace.find(" start QVL_ECHO\n", first_start + 1) != std::string::npos;
    };
    ASSERT_TRUE(wait_until(starts, 15)) << run.trace();
    std::string second = window_of(run.pid);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(geometry_of(second), "100,70,960,720");
    // 960x720 holds the screen once, centred: READY sits 160, 120 in.
    std::vector<std::string> rows;
    EXPECT_TRUE(wait_until(
        [&] {
            rows = text_in(screen_of_display(run.dir), 100 + 160, 70 + 120, 1);
            return rows[0] == "READY";
        },
        10))
        << rows[0];
    send_keys(second, "Escape");
    ASSERT_TRUE(run.wait_exit(10));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.trace().find(" start-in-place ECHO2.EXE\n"), std::string::npos) << run.trace();
}

// A window manager on the suite's server for as long as a test runs:
// openbox, which frames each window with a title bar and places the frame
// where a window asks to be, as most window managers do.
struct WindowManager {
    pid_t pid = -1;
    fs::path home;
    WindowManager() {
        home = scratch_dir("window-manager");
        pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            // Its settings and session files go to the test's scratch.
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
            setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
            setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
            // It names itself on the root window a moment before it takes
            // windows in, and a window shown in that moment waits for it:
            // its start-up command says when it is done.
            std::string ready = "touch '" + (home / "ready").string() + "'";
            execlp("openbox", "openbox", "--startup", ready.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    bool ready() const { return fs::exists(home / "ready"); }
    ~WindowManager() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// A window as X and its window manager have it: the place of its inside
// on the screen, its size, and the states the manager keeps.
struct Placement {
    int x = 0, y = 0, w = 0, h = 0;
    bool maximised = false, fullscreen = false;
    bool operator==(const Placement&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placement& p) {
    return out << p.x << "," << p.y << " " << p.w << "x" << p.h << (p.maximised ? " maximised" : "")
               << (p.fullscreen ? " full screen" : "");
}

struct XConnection {
    Display* display = XOpenDisplay(xserver.display.c_str());
    ~XConnection() {
        if (display != nullptr) XCloseDisplay(display);
    }
};

bool window_manager_running(XConnection& x) {
    Atom check = XInternAtom(x.display, "_NET_SUPPORTING_WM_CHECK", 0);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(x.display, DefaultRootWindow(x.display), check, 0, 1, 0, AnyPropertyType, &type, &format, &count,
                       &after, &data);
    if (data != nullptr) XFree(data);
    return count == 1;
}

Placement placement_of(XConnection& x, const std::string& window) {
    Placement p;
    ::Window id = std::stoul(window), child = 0;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x.display, id, &attributes) == 0) return p;
    XTranslateCoordinates(x.display, id, DefaultRootWindow(x.display), 0, 0, &p.x, &p.y, &child);
    p.w = attributes.width;
    p.h = attributes.height;
    Atom state = XInternAtom(x.display, "_NET_WM_STATE", 0);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x.display, id, state, 0, 16, 0, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            p.maximised = p.maximised || atoms[i] == XInternAtom(x.display, "_NET_WM_STATE_MAXIMIZED_VERT", 0);
            p.fullscreen = p.fullscreen || atoms[i] == XInternAtom(x.display, "_NET_WM_STATE_FULLSCREEN", 0);
        }
    }
    if (data != nullptr) XFree(data);
    return p;
}

// Once the window manager has done with a window: the same twice in a row.
Placement settled_placement(XConnection& x, const std::string& window) {
    Placement last = placement_of(x, window);
    wait_until(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            Placement now = placement_of(x, window);
            bool same = now == last;
            last = now;
            return same;
        },
        5);
    return last;
}

// What the maximise button does: asks the window manager.
void set_maximised(XConnection& x, const std::string& window, bool on) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(x.display, "_NET_WM_STATE", 0);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(x.display, "_NET_WM_STATE_MAXIMIZED_VERT", 0));
    event.xclient.data.l[2] = static_cast<long>(XInternAtom(x.display, "_NET_WM_STATE_MAXIMIZED_HORZ", 0));
    event.xclient.data.l[3] = 1;
    XSendEvent(x.display, DefaultRootWindow(x.display), 0, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x.display);
}

// Under a window manager that frames the window, program after program:
// each window opens where the last one was, frame and all, maximised or
// full screen as it was, and comes back from either to the same place.
TEST_F(WindowOnX, TwentyHandOffsUnderAWindowManagerLeaveTheWindowWhereItWas) {
    WindowManager manager;
    XConnection x;
    ASSERT_NE(x.display, nullptr);
    ASSERT_TRUE(wait_until([&] { return manager.ready() && window_manager_running(x); }, 15))
        << "openbox (package openbox) did not start";
    Running run;
    std::string window = start_echo(run, "window-wm", "", {{"QVL_WINDOW_GEOMETRY", "100,100,640,480"}});
    ASSERT_FALSE(window.empty());
    fs::copy_file(echo_program, run.dir / "ECHO2.EXE");
    fs::copy_file(fs::path(QVL_BIN_DIR) / backend::window_module_name, run.dir / backend::window_module_name);
    const Placement first = settled_placement(x, window);
    // The frame stands where the window asked to be; its inside is lower.
    EXPECT_EQ(first.w, 640);
    EXPECT_EQ(first.h, 480);
    EXPECT_GT(first.y, 100) << first;
    int starts = 1;
    auto hand_off = [&] {
        send_keys(window, "x");
        ++starts;
        auto started = [&] {
            std::string trace = run.trace();
            int found = 0;
            for (size_t at = trace.find(" start QVL_ECHO\n"); at != std::string::npos;
                 at = trace.find(" start QVL_ECHO\n", at + 1))
                ++found;
            return found >= starts;
        };
        EXPECT_TRUE(wait_until(started, 15)) << run.trace();
        window = window_of(run.pid);
        return settled_placement(x, window);
    };
    for (int handoff = 1; handoff <= 20; ++handoff) {
        Placement now = hand_off();
        ASSERT_EQ(now, first) << "after hand-off " << handoff;
    }

    set_maximised(x, window, true);
    ASSERT_TRUE(wait_until([&] { return placement_of(x, window).maximised; }, 5));
    Placement maximised = settled_placement(x, window);
    for (int handoff = 1; handoff <= 2; ++handoff)
        EXPECT_EQ(hand_off(), maximised) << "maximised, hand-off " << handoff;
    set_maximised(x, window, false);
    ASSERT_TRUE(wait_until([&] { return !placement_of(x, window).maximised; }, 5));
    EXPECT_EQ(settled_placement(x, window), first) << "back from maximised";

    send_keys(window, "alt+Return");
    ASSERT_TRUE(wait_until([&] { return placement_of(x, window).fullscreen; }, 5));
    Placement full = settled_placement(x, window);
    EXPECT_EQ(full.w, 1280);
    EXPECT_EQ(full.h, 1024);
    EXPECT_EQ(hand_off(), full) << "full screen";
    send_keys(window, "alt+Return");
    ASSERT_TRUE(wait_until([&] { return !placement_of(x, window).fullscreen; }, 5));
    EXPECT_EQ(settled_placement(x, window), first) << "back from full screen";

    send_keys(window, "Escape");
    ASSERT_TRUE(run.wait_exit(10));
    EXPECT_EQ(run.exit_code, 0);
}

// In this process: the back end itself, with SDL's disk audio driver
// standing in for a sound card.
TEST_F(WindowOnX, TheBellIsASquareWaveAndFullScreenIsCarriedOver) {
    fs::path dir = scratch_dir("window-bell");
    fs::path tone = dir / "bell.raw";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", tone.c_str(), 1);
    setenv("QVL_WINDOW_GEOMETRY", "10,20,700,500", 1);
    const backend::Backend* shown = backend::window();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->open());
    EXPECT_EQ(shown->handoff(), "QVL_WINDOW_GEOMETRY=10,20,700,500,0,0");
    shown->bell();
    shown->pump(0.5);

    std::string window = window_of(getpid());
    ASSERT_FALSE(window.empty());
    send_keys(window, "alt+Return");
    shown->pump(0.5);
    // Full screen, and the place and size to come back to. Without a
    // window manager the window itself covers the display, and goes back.
    EXPECT_EQ(shown->handoff(), "QVL_WINDOW_GEOMETRY=10,20,700,500,1,0");
    EXPECT_TRUE(wait_until(
        [&] {
            shown->pump(0.05);
            return geometry_of(window) == "0,0,1280,1024";
        },
        5))
        << geometry_of(window);
    send_keys(window, "alt+Return");
    EXPECT_TRUE(wait_until(
        [&] {
            shown->pump(0.05);
            return geometry_of(window) == "10,20,700,500";
        },
        5))
        << geometry_of(window);
    shown->close();
    EXPECT_EQ(shown->handoff(), "");

    std::string raw = testing_support::read_file(tone);
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    size_t loud = 0, flips = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        loud += samples[i] != 0;
        if (i > 0 && (samples[i] > 0) != (samples[i - 1] > 0) && samples[i] != 0 && samples[i - 1] != 0) ++flips;
    }
    // 0.2 s of tone at 44.1 kHz, near 896 Hz: two flips a period.
    EXPECT_NEAR(static_cast<double>(loud), 0.2 * 44100, 0.2 * 44100 * 0.05);
    EXPECT_NEAR(static_cast<double>(flips), 2 * 896 * 0.2, 10);

    // Without a sound device the bell is silent, and nothing else changes.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_TRUE(shown->open());
    shown->bell();
    shown->pump(0.1);
    EXPECT_EQ(shown->handoff(), "QVL_WINDOW_GEOMETRY=10,20,700,500,0,0");
    shown->close();
    unsetenv("QVL_WINDOW_GEOMETRY");
}

size_t threads_of_this_process() {
    std::error_code error;
    auto tasks = fs::directory_iterator("/proc/self/task", error);
    return static_cast<size_t>(std::distance(fs::begin(tasks), fs::end(tasks)));
}

size_t loud_samples(const fs::path& raw_file) {
    std::string raw = testing_support::read_file(raw_file);
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return static_cast<size_t>(std::count_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }));
}

// The bell's device is closed once the bell has been still a while (its
// thread would wake a waiting program many times a second), and opened
// again for the next beep, which sounds whole.
TEST_F(WindowOnX, TheBellsDeviceClosesWhenStillAndOpensAgainForTheNextBeep) {
    fs::path dir = scratch_dir("window-bell-again");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "first.raw").c_str(), 1);
    const backend::Backend* shown = backend::window();
    ASSERT_TRUE(shown->open());
    const size_t threads = threads_of_this_process();
    shown->bell();
    EXPECT_GT(threads_of_this_process(), threads);
    EXPECT_TRUE(wait_until(
        [&] {
            shown->pump(0.1);
            return threads_of_this_process() == threads;
        },
        10));
    setenv("SDL_DISKAUDIOFILE", (dir / "second.raw").c_str(), 1);
    shown->bell();
    shown->pump(0.5);
    shown->close();
    EXPECT_NEAR(static_cast<double>(loud_samples(dir / "first.raw")), 0.2 * 44100, 0.2 * 44100 * 0.05);
    EXPECT_NEAR(static_cast<double>(loud_samples(dir / "second.raw")), 0.2 * 44100, 0.2 * 44100 * 0.05);
}

TEST_F(WindowOnX, TheTextScreenIsStretchedToTheSame4To3Picture) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("QVL_WINDOW_GEOMETRY", "0,0,640,480", 1);
    const backend::Backend* shown = backend::window();
    ASSERT_TRUE(shown->open());
    // Full blocks in white over the whole last of the 25 rows.
    vga::set_mode(0);
    uint8_t* cells = vga::memory(0xB8000);
    for (int column = 0; column < 80; ++column) {
        cells[2 * (24 * 80 + column)] = 219;
        cells[2 * (24 * 80 + column) + 1] = 0x0F;
    }
    vga::put_pixel(0, 0, 0);  // a change to show, however the cells were written
    shown->present();
    shown->pump(0.2);
    Image display = screen_of_display(scratch_dir("window-text"));
    shown->close();
    unsetenv("QVL_WINDOW_GEOMETRY");
    ASSERT_GE(display.height, 480);
    // Source lines 384-399 land on about 461-479 of the 480 shown.
    EXPECT_NE(display.at(320, 470), 0u);
    EXPECT_NE(display.at(320, 478), 0u);
    EXPECT_EQ(display.at(320, 455), 0u);
    EXPECT_EQ(display.at(320, 300), 0u);
}

// A window of a projector's size: the picture fills it, top to bottom;
// with QVL_SCALE=integer the screen stays at one multiple, with bars.
TEST_F(WindowOnX, TheScreenFillsTheHeightOrKeepsWholeMultiplesWithBars) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("QVL_WINDOW_GEOMETRY", "0,0,1024,768", 1);
    struct Case {
        const char* scale;
        int top, bottom, left;  // where the screen's first and last lines and first column show
    };
    const Case cases[] = {{"sharp", 0, 767, 0}, {"integer", 144, 623, 192}};
    for (const Case& c : cases) {
        setenv("QVL_SCALE", c.scale, 1);
        const backend::Backend* shown = backend::window();
        ASSERT_TRUE(shown->open());
        vga::set_mode(12);
        for (int x = 0; x < 640; ++x) {
            vga::put_pixel(x, 0, 15);
            vga::put_pixel(x, 479, 15);
        }
        for (int y = 0; y < 480; ++y) vga::put_pixel(0, y, 15);
        shown->present();
        shown->pump(0.2);
        Image display = screen_of_display(scratch_dir("window-scale"));
        shown->close();
        ASSERT_GE(display.height, 768) << c.scale;
        EXPECT_NE(display.at(512, c.top), 0u) << c.scale;
        EXPECT_NE(display.at(512, c.bottom), 0u) << c.scale;
        EXPECT_NE(display.at(c.left, 384), 0u) << c.scale;
        EXPECT_EQ(display.at(512, 384), 0u) << c.scale;
        if (c.top > 0) {
            EXPECT_EQ(display.at(512, c.top - 2), 0u) << c.scale;
            EXPECT_EQ(display.at(c.left - 2, 384), 0u) << c.scale;
        }
    }
    unsetenv("QVL_SCALE");
    unsetenv("QVL_WINDOW_GEOMETRY");
}

// A polling program that draws its cursor anew on every poll shows the
// same screen: nothing is converted or drawn again until it changes.
TEST_F(WindowOnX, OnlyAScreenThatChangedIsShownAgain) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("QVL_WINDOW_GEOMETRY", "0,0,640,480", 1);
    const backend::Backend* shown = backend::window();
    ASSERT_TRUE(shown->open());
    vga::set_mode(12);
    vga::put_pixel(5, 5, 15);
    shown->present();
    shown->pump(0.1);
    const uint64_t before = parts::frames_converted();
    for (int poll = 0; poll < 10; ++poll) {
        vga::put_pixel(5, 5, 0);  // the cursor erased and drawn again
        vga::put_pixel(5, 5, 15);
        shown->present();
        shown->next_frame();
    }
    EXPECT_EQ(parts::frames_converted(), before);
    vga::put_pixel(5, 5, 12);
    for (int poll = 0; poll < 3; ++poll) shown->next_frame();
    EXPECT_EQ(parts::frames_converted(), before + 1);
    shown->close();
    unsetenv("QVL_WINDOW_GEOMETRY");
}

// A machine without a sound card, as SDL finds it through ALSA: the bell
// is silent and nothing is printed, whatever ALSA makes of the search.
TEST_F(WindowOnX, WithoutASoundDeviceTheBellIsSilentAndSaysNothing) {
    Running run;
    std::string window = start_echo(run, "window-no-sound", "bbb", {{"SDL_AUDIODRIVER", "alsa"}});
    ASSERT_FALSE(window.empty());
    send_keys(window, "b Escape");
    ASSERT_TRUE(run.wait_exit(10));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(testing_support::read_file(run.dir / "stderr.txt"), "");
    EXPECT_NE(run.trace().find(" beep\n"), std::string::npos) << run.trace();
}

TEST_F(WindowOnX, ClosingTheWindowEndsTheProgramAsANormalEnd) {
    Running run;
    std::string window = start_echo(run, "window-close", "");
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(ask_window_to_close(window));
    ASSERT_TRUE(run.wait_exit(10)) << "the program went on after its window was closed";
    EXPECT_EQ(run.exit_code, 0);
    std::string trace = run.trace();
    EXPECT_NE(trace.find(" end-requested 0\n"), std::string::npos) << trace;
    EXPECT_TRUE(trace.ends_with(" exit 0\n")) << trace;
}

}  // namespace

#else  // no SDL2

TEST(Window, NeedsTheWindowBackEnd) { GTEST_SKIP() << "built without SDL2: no window back end to test"; }

#endif
