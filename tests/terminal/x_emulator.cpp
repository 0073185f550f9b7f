/*
 * Runs a terminal emulator on a private Xvfb display and drives it through shell commands.
 * VirtualDisplay starts the server and puts its DISPLAY before each command. EmulatorRun starts
 * the emulator there, polls for its window id and sends it keys. That id goes to Screenshot::Of
 * for the pixels, which CellGrid::Of divides into cells.
 */
#include "x_emulator.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <thread>

namespace ostrivane::testing {
namespace {

using namespace std::chrono_literals;

// Reads by byte count, so zero bytes in binary output survive. A non-zero exit status discards
// whatever was printed.
std::optional<std::string> Output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  return pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

// Returns -1 if the fork fails. A program that cannot be executed still yields a pid; its child
// ends with status 127.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Leaves without running the parent's exit handlers or flushing its copied stdio buffers.
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  // kill would take 0 or -1 as a whole group of processes.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

std::string FirstLine(std::string text) {
  text = text.substr(0, text.find('\n'));
  return text;
}

}  // namespace

// Sums the channel differences, 0 to 765: black against {0, 0, 170} gives 170, well over
// kDistinctColours.
int ColourDistance(const Pixel& a, const Pixel& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

bool Installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string MissingTool(const std::string& emulator) {
  for (const std::string& tool : {std::string("Xvfb"), std::string("xdotool"), std::string("import"), emulator}) {
    if (!Installed(tool)) return tool + " is not installed (Debian: xvfb, xdotool, imagemagick and the emulator)";
  }
  return "";
}

VirtualDisplay::VirtualDisplay() {
  // The pid spreads concurrent test processes over starting numbers 140 to 189. Numbers with a
  // lock file are skipped.
  for (int number = 140 + static_cast<int>(getpid() % 50); number < 240; ++number) {
    if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
    name_ = ":" + std::to_string(number);
    pid_ = Spawn({"Xvfb", name_, "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, {});
    // Waits about five seconds for the server to answer, then stops it and tries the next number.
    // If none answers, pid_ is -1 and running() is false.
    for (int tries = 0; tries < 100; ++tries) {
      if (Run("xdotool getmouselocation >/dev/null 2>&1")) return;
      std::this_thread::sleep_for(50ms);
    }
    Stop(pid_);
    pid_ = -1;
  }
}

VirtualDisplay::~VirtualDisplay() { Stop(pid_); }

bool VirtualDisplay::Run(const std::string& command) const {
  // The shell applies this assignment to the first simple command only, not to later ones in a
  // pipeline or list.
  return std::system(("DISPLAY=" + name_ + " " + command).c_str()) == 0;
}

std::optional<std::string> VirtualDisplay::OutputOf(const std::string& command) const {
  return Output("DISPLAY=" + name_ + " " + command);
}

std::optional<Screenshot> Screenshot::Of(const VirtualDisplay& display, const std::string& window) {
  const std::optional<std::string> ppm = display.OutputOf("import -window " + window + " -depth 8 ppm:-");
  if (!ppm) return std::nullopt;
  std::istringstream in(*ppm);
  std::string magic;
  int maximum = 0;
  Screenshot shot;
  in >> magic >> shot.width_ >> shot.height_ >> maximum;
  // Exactly one whitespace byte ends the header. Skipping more could swallow pixel bytes that look
  // like spaces.
  in.get();
  if (magic != "P6" || maximum != 255) return std::nullopt;
  shot.bytes_.assign(std::istreambuf_iterator<char>(in), {});
  if (shot.bytes_.size() < static_cast<std::size_t>(shot.width_ * shot.height_ * 3)) return std::nullopt;
  return shot;
}

// Does no bounds check. At width 640, pixel (2, 1) starts at byte (640 + 2) * 3 = 1926.
Pixel Screenshot::at(int x, int y) const {
  const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
  const std::size_t i = (row + static_cast<std::size_t>(x)) * 3;
  return {static_cast<unsigned char>(bytes_[i]), static_cast<unsigned char>(bytes_[i + 1]),
          static_cast<unsigned char>(bytes_[i + 2])};
}

// With a border of 2, a 644x404 window leaves 640x400, so cells are 8x16.
std::optional<CellGrid> CellGrid::Of(const Screenshot& shot, int border) {
  const int width = shot.width() - 2 * border;
  const int height = shot.height() - 2 * border;
  if (width <= 0 || height <= 0 || width % 80 != 0 || height % 25 != 0) return std::nullopt;
  return CellGrid{border, border, width / 80, height / 25};
}

EmulatorRun::EmulatorRun(const VirtualDisplay& display, const std::string& directory, const EmulatorLaunch& launch,
                         const std::string& command)
    : display_(display) {
  std::vector<std::string> argv = launch.argv;
  // The directory stands in single quotes and so must contain none; the command runs only if cd
  // succeeds.
  argv.insert(argv.end(), {"-e", "sh", "-c", "cd '" + directory + "' && " + command});
  std::vector<std::string> environment = {display.environment(), "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  // Added last, so that the launch's own entries replace earlier ones of the same name.
  environment.insert(environment.end(), launch.environment.begin(), launch.environment.end());
  pid_ = Spawn(argv, environment);
  for (int tries = 0; tries < 100 && window_.empty(); ++tries) {
    std::this_thread::sleep_for(100ms);
    if (const std::optional<std::string> found = FindWindow(launch)) window_ = *found;
  }
  // xdotool types into the focused window, so focus must arrive before any keys.
  if (!window_.empty()) display.Run("xdotool windowfocus --sync " + window_);
}

// The title is matched whole, as a regular expression. Of several matching windows, the first
// listed is used.
std::optional<std::string> EmulatorRun::FindWindow(const EmulatorLaunch& launch) const {
  const std::string search = launch.title.empty() ? "--onlyvisible --pid " + std::to_string(pid_)
                                                  : "--name '^" + launch.title + "$'";
  const std::optional<std::string> found = display_.OutputOf("xdotool search " + search + " 2>/dev/null");
  if (!found || found->empty()) return std::nullopt;
  return FirstLine(*found);
}

EmulatorRun::~EmulatorRun() { Stop(pid_); }

// The text goes into single quotes, so it must not contain one.
void EmulatorRun::Type(const std::string& text) const {
  display_.Run("xdotool type --delay 40 '" + text + "'");
  Settle();
}

void EmulatorRun::Keys(const std::string& keys) const {
  display_.Run("xdotool key --delay 40 " + keys);
  Settle();
}

bool EmulatorRun::WaitForEnd() {
  for (int tries = 0; tries < 100; ++tries) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      // The child is already reaped, and its pid may be reused; the destructor must not signal it.
      pid_ = -1;
      return true;
    }
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

void EmulatorRun::Settle() { std::this_thread::sleep_for(400ms); }

}  // namespace ostrivane::testing
