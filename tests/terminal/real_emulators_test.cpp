// The program in real terminal emulators on a virtual X display: keys
// typed by xdotool as a user types them, the screen read back from a
// screenshot cell by cell. Each test skips, with its reason, where Xvfb,
// xdotool, ImageMagick's import or its emulator is not installed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_fixture.h"
#include "questionnaire/script.h"
#include "whole_file.h"

namespace ostrivane::testing {
namespace {

using namespace std::chrono_literals;

bool Installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// What a command prints, or nothing where it fails.
std::optional<std::string> Output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  return pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// A virtual X display of the test's own, gone with it.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    for (int number = 140 + static_cast<int>(getpid() % 50); number < 240; ++number) {
      if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
      name_ = ":" + std::to_string(number);
      pid_ = Spawn({"Xvfb", name_, "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, {});
      for (int tries = 0; tries < 100; ++tries) {
        if (Run("xdotool getmouselocation >/dev/null 2>&1")) return;
        std::this_thread::sleep_for(50ms);
      }
      Stop(pid_);
      pid_ = -1;
    }
  }
  ~VirtualDisplay() { Stop(pid_); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool running() const { return pid_ > 0; }
  std::string environment() const { return "DISPLAY=" + name_; }
  bool Run(const std::string& command) const {
    return std::system(("DISPLAY=" + name_ + " " + command).c_str()) == 0;
  }
  std::optional<std::string> OutputOf(const std::string& command) const { return Output("DISPLAY=" + name_ + " " + command); }

 private:
  std::string name_;
  pid_t pid_ = -1;
};

struct Pixel {
  int r = 0, g = 0, b = 0;
};

// A screenshot of a window, as ImageMagick's import gives it in PPM.
class Screenshot {
 public:
  static std::optional<Screenshot> Of(const VirtualDisplay& display, const std::string& window) {
    const std::optional<std::string> ppm = display.OutputOf("import -window " + window + " -depth 8 ppm:-");
    if (!ppm) return std::nullopt;
    std::istringstream in(*ppm);
    std::string magic;
    int maximum = 0;
    Screenshot shot;
    in >> magic >> shot.width_ >> shot.height_ >> maximum;
    in.get();
    if (magic != "P6" || maximum != 255) return std::nullopt;
    shot.bytes_.assign(std::istreambuf_iterator<char>(in), {});
    if (shot.bytes_.size() < static_cast<std::size_t>(shot.width_ * shot.height_ * 3)) return std::nullopt;
    return shot;
  }
  int width() const { return width_; }
  int height() const { return height_; }
  Pixel at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3;
    return {static_cast<unsigned char>(bytes_[i]), static_cast<unsigned char>(bytes_[i + 1]),
            static_cast<unsigned char>(bytes_[i + 2])};
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::string bytes_;
};

// One emulator window running the program, 80x25, titled "ostrivane".
class EmulatorRun {
 public:
  EmulatorRun(const VirtualDisplay& display, const ProgramDirectory& dir, std::vector<std::string> emulator)
      : display_(display) {
    emulator.insert(emulator.end(), {"-e", "sh", "-c", "cd '" + dir.path().string() + "' && exec '" + ProgramPath() + "'"});
    pid_ = Spawn(emulator, {display.environment(), "LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
    for (int tries = 0; tries < 100 && window_.empty(); ++tries) {
      std::this_thread::sleep_for(100ms);
      if (const auto found = display.OutputOf("xdotool search --name '^ostrivane$' 2>/dev/null | head -n 1")) {
        window_ = *found;
        while (!window_.empty() && window_.back() == '\n') window_.pop_back();
      }
    }
    if (!window_.empty()) display.Run("xdotool windowfocus --sync " + window_);
  }
  ~EmulatorRun() { Stop(pid_); }
  EmulatorRun(const EmulatorRun&) = delete;
  EmulatorRun& operator=(const EmulatorRun&) = delete;

  bool open() const { return !window_.empty(); }
  const std::string& window() const { return window_; }
  void Type(const std::string& text) const { display_.Run("xdotool type --delay 40 '" + text + "'"); Settle(); }
  void Keys(const std::string& keys) const { display_.Run("xdotool key --delay 40 " + keys); Settle(); }
  // The window closes with the program.
  bool WaitForEnd() {
    for (int tries = 0; tries < 100; ++tries) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  static void Settle() { std::this_thread::sleep_for(400ms); }

 private:
  const VirtualDisplay& display_;
  pid_t pid_ = -1;
  std::string window_;
};

std::string MissingTool(const std::string& emulator) {
  for (const std::string tool : {std::string("Xvfb"), std::string("xdotool"), std::string("import"), emulator}) {
    if (!Installed(tool)) return tool + " is not installed (Debian: xvfb, xdotool, imagemagick and the emulator)";
  }
  return "";
}

// Past the title and the Y/N question to the first question.
void ToFirstQuestion(const EmulatorRun& run) {
  std::this_thread::sleep_for(1500ms);
  run.Type("x");
  run.Type("n");
}

// st sends Delete and Insert as its entry spells them only in keypad
// transmit mode; before it, ESC [ P and ESC [ 4 h.
TEST(St, DeleteAndInsertEditTheAnswerAsTheKeysSay) {
  if (const std::string missing = MissingTool("st"); !missing.empty()) GTEST_SKIP() << missing;
  VirtualDisplay display;
  if (!display.running()) GTEST_SKIP() << "Xvfb did not start";
  ProgramDirectory dir;
  EmulatorRun run(display, dir, {"st", "-g", "80x25", "-t", "ostrivane"});
  ASSERT_TRUE(run.open()) << "st did not open";
  ToFirstQuestion(run);
  run.Type("abcdef");
  run.Keys("Home Right Delete End Left Insert");
  run.Type("X");
  for (int question = 1; question <= kQuestionCount; ++question) run.Keys("Return");
  ASSERT_TRUE(run.WaitForEnd()) << "the run did not end after the last question";
  Application application{'N', {}};
  application.answers[0] = "acdeXf";
  EXPECT_EQ(ReadWholeFile(dir / std::string(kApplicationFileName)), ExpectedApplicationFile(application));
}

// Whether a cell of an 80x25 screenshot shows something of another colour
// than the background of the blank cell to its right, over at least half a
// scan line's worth of pixels.
bool CellShowsMoreThanItsBackground(const Screenshot& shot, int row, int column) {
  const int cellWidth = shot.width() / 80;
  const int cellHeight = shot.height() / 25;
  const int left = (column - 1) * cellWidth;
  const int top = (row - 1) * cellHeight;
  const Pixel background = shot.at(left + cellWidth, top);
  int differing = 0;
  for (int y = top; y < top + cellHeight; ++y) {
    for (int x = left; x < left + cellWidth; ++x) {
      const Pixel p = shot.at(x, y);
      const int distance = std::abs(p.r - background.r) + std::abs(p.g - background.g) + std::abs(p.b - background.b);
      if (distance > 96) ++differing;
    }
  }
  return differing > cellWidth / 2;
}

// rxvt-unicode in its default black on white drew the cursor black, on the
// question row's black: the cursor takes the cell's colour, as on the PC.
TEST(RxvtUnicode, TheCursorShowsOnAQuestionRowInTheDefaultColours) {
  if (const std::string missing = MissingTool("urxvt"); !missing.empty()) GTEST_SKIP() << missing;
  VirtualDisplay display;
  if (!display.running()) GTEST_SKIP() << "Xvfb did not start";
  ProgramDirectory dir;
  EmulatorRun run(display, dir, {"urxvt", "-geometry", "80x25", "-b", "0", "+sb", "-title", "ostrivane"});
  ASSERT_TRUE(run.open()) << "urxvt did not open";
  ToFirstQuestion(run);
  // The first question's cursor stands just past its prompt on row 7.
  const int column = static_cast<int>(QuestionPrompt(1).size()) + 1;
  bool shows = false;
  for (int tries = 0; tries < 10 && !shows; ++tries) {
    const std::optional<Screenshot> shot = Screenshot::Of(display, run.window());
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width() % 80, 0) << "no border or scroll bar beside the cells";
    ASSERT_EQ(shot->height() % 25, 0);
    shows = CellShowsMoreThanItsBackground(*shot, 7, column);
    if (!shows) std::this_thread::sleep_for(300ms);
  }
  EXPECT_TRUE(shows) << "the cursor cell shows nothing but its background";
}

}  // namespace
}  // namespace ostrivane::testing
