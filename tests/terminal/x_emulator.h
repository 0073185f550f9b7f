#pragma once
// Real terminal emulators on a virtual X display of the test's own: an
// emulator window running a command, keys typed by xdotool as a user types
// them, and screenshots of the window as ImageMagick's import takes them.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrivane::testing {

bool Installed(const std::string& program);
// The first tool of Xvfb, xdotool, import and the emulator that is missing,
// as a skip reason; empty when all are there.
std::string MissingTool(const std::string& emulator);

// A virtual X display, gone with it.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool running() const { return pid_ > 0; }
  std::string environment() const { return "DISPLAY=" + name_; }
  bool Run(const std::string& command) const;
  // What the command prints, or nothing where it fails.
  std::optional<std::string> OutputOf(const std::string& command) const;

 private:
  std::string name_;
  pid_t pid_ = -1;
};

struct Pixel {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};
// Two pixels this far apart or more show different things, not shades of
// one smoothed edge.
inline constexpr int kDistinctColours = 96;
int ColourDistance(const Pixel& a, const Pixel& b);

// A screenshot of a window, as import gives it in PPM.
class Screenshot {
 public:
  static std::optional<Screenshot> Of(const VirtualDisplay& display, const std::string& window);
  int width() const { return width_; }
  int height() const { return height_; }
  Pixel at(int x, int y) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::string bytes_;
};

// The cells of a window of 80x25 cells inside a border of even width on
// each side; nothing where the screenshot is no such grid.
struct CellGrid {
  int left = 0, top = 0, cellWidth = 0, cellHeight = 0;
  static std::optional<CellGrid> Of(const Screenshot& shot, int border);
};

struct EmulatorLaunch {
  explicit EmulatorLaunch(std::vector<std::string> emulator, std::vector<std::string> extraEnvironment = {},
                          std::string windowTitle = "ostrivane")
      : argv(std::move(emulator)), environment(std::move(extraEnvironment)), title(std::move(windowTitle)) {}
  std::vector<std::string> argv;         // the emulator and its options, before -e
  std::vector<std::string> environment;  // beside DISPLAY and a UTF-8 locale
  // The window is found by its title; empty: by the emulator's process.
  std::string title;
};

// One emulator window running a shell command in the directory.
class EmulatorRun {
 public:
  EmulatorRun(const VirtualDisplay& display, const std::string& directory, const EmulatorLaunch& launch,
              const std::string& command);
  ~EmulatorRun();
  EmulatorRun(const EmulatorRun&) = delete;
  EmulatorRun& operator=(const EmulatorRun&) = delete;

  bool open() const { return !window_.empty(); }
  const std::string& window() const { return window_; }
  void Type(const std::string& text) const;
  void Keys(const std::string& keys) const;
  // The window closes with the command.
  bool WaitForEnd();
  static void Settle();

 private:
  std::optional<std::string> FindWindow(const EmulatorLaunch& launch) const;

  const VirtualDisplay& display_;
  pid_t pid_ = -1;
  std::string window_;
};

}  // namespace ostrivane::testing
