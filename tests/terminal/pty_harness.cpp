#include "pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace ostrivane::testing {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void SetCloseOnExec(int fd) {
  int flags = fcntl(fd, F_GETFD);
  if (flags < 0 || fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0) Fail("fcntl");
}

bool NameIs(const char* entry, const char* name) {
  std::size_t length = std::strlen(name);
  return std::strncmp(entry, name, length) == 0 && entry[length] == '=';
}

// The test's environment without what the session sets itself.
std::vector<std::string> ChildEnvironment(const TerminalOptions& options) {
  static constexpr const char* kReplaced[] = {"TERM", "COLORTERM", "LANG", "LANGUAGE", "LINES", "COLUMNS",
                                              "TERMINFO", "TERMINFO_DIRS"};
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool replaced = std::strncmp(*entry, "LC_", 3) == 0;
    for (const char* name : kReplaced) replaced = replaced || NameIs(*entry, name);
    if (!replaced) result.emplace_back(*entry);
  }
  result.push_back("TERM=" + options.term);
  if (!options.colorterm.empty()) result.push_back("COLORTERM=" + options.colorterm);
  result.push_back("LANG=" + options.locale);
  result.push_back("LC_ALL=" + options.locale);
  for (const std::string& extra : options.environment) result.push_back(extra);
  return result;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
// Until the tty holds the typed lines: the program must find them waiting.
// A cooked tty counts only whole lines, so the wait is for those.
void TypeAheadOfTheProgram(int master, int slave, std::string_view typed) {
  if (typed.empty()) return;
  if (write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) Fail("write");
  const std::size_t lastLineEnd = typed.find_last_of('\r');
  const int wholeLines = lastLineEnd == std::string_view::npos ? 0 : static_cast<int>(lastLineEnd + 1);
  int waiting = 0;
  for (int look = 0; look < 1000 && waiting < wholeLines; ++look) {
    usleep(2000);
    if (ioctl(slave, FIONREAD, &waiting) < 0) Fail("FIONREAD");
  }
  if (waiting < wholeLines) throw std::runtime_error("the typed-ahead lines never reached the tty");
}

[[noreturn]] void StartChild(int slave, const TerminalOptions& options, char* const* argv, char* const* envp) {
  if (login_tty(slave) < 0) _exit(126);
  if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) < 0) _exit(126);
  if (options.stdinFile) {
    int fd = open(options.stdinFile->c_str(), O_RDONLY);
    if (fd < 0 || dup2(fd, 0) < 0) _exit(126);
    close(fd);
  }
  if (options.stdoutFile) {
    int fd = open(options.stdoutFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
    close(fd);
  }
  // The test runner may have signals ignored or blocked; the program starts clean.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGCONT, SIGTSTP}) signal(sig, SIG_DFL);
  execvpe(argv[0], argv, envp);
  _exit(127);
}

std::string FormatSettings(const termios& t) {
  std::string text;
  char field[16];
  for (tcflag_t flags : {t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag}) {
    std::snprintf(field, sizeof field, "%x:", static_cast<unsigned>(flags));
    text += field;
  }
  for (std::size_t i = 0; i < NCCS; ++i) {
    std::snprintf(field, sizeof field, i + 1 < NCCS ? "%x:" : "%x", static_cast<unsigned>(t.c_cc[i]));
    text += field;
  }
  std::snprintf(field, sizeof field, "/%x/%x", static_cast<unsigned>(cfgetispeed(&t)),
                static_cast<unsigned>(cfgetospeed(&t)));
  return text + field;
}

void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int StatusFromWait(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

struct TerminalSession::Impl {
  TerminalOptions options;
  int master = -1;
  int slave = -1;  // kept open so the settings can be read after the program is gone
  pid_t child = -1;
  std::optional<int> exitStatus;
  std::string settingsBefore;
  termios termiosBefore{};
  std::string received;
  std::string heldBack;  // the start of a UTF-8 character whose rest is still to come
  std::vector<std::size_t> answeredUpTo;  // per extra answer: where the search for its query goes on

  VTerm* vterm = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  bool cursorVisible = true;
  bool altScreen = false;
  int cursorShape = VTERM_PROP_CURSORSHAPE_BLOCK;
  int bells = 0;

  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Impl*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE: self->cursorVisible = value->boolean != 0; break;
      case VTERM_PROP_ALTSCREEN: self->altScreen = value->boolean != 0; break;
      case VTERM_PROP_CURSORSHAPE: self->cursorShape = value->number; break;
      default: break;
    }
    return 1;
  }
  static int OnBell(void* user) {
    ++static_cast<Impl*>(user)->bells;
    return 1;
  }
  // What the emulator answers (device reports and the like) goes back to
  // the program, as from a real terminal.
  static void OnOutput(const char* bytes, std::size_t length, void* user) {
    auto* self = static_cast<Impl*>(user);
    const std::string_view answer(bytes, length);
    if (!self->options.emulatorTellsTrueColour && TellsTrueColour(answer)) return;
    if (!self->options.emulatorReportsCursor && answer.starts_with("\x1b[") && answer.ends_with('R')) return;
    if (self->options.emulatorAnswers) self->WriteToMaster(answer);
  }
  // A DCS that answers XTGETTCAP (+ r) or DECRQSS of the pen ($ r ... m).
  static bool TellsTrueColour(std::string_view answer) {
    if (!answer.starts_with("\x1bP")) return false;
    const bool capability = answer.find("+r") != std::string_view::npos;
    const bool pen = answer.find("$r") != std::string_view::npos && answer.ends_with("m\x1b\\");
    return capability || pen;
  }

  void StartEmulator() {
    vterm = vterm_new(options.rows, options.columns);
    vterm_set_utf8(vterm, 1);
    vterm_output_set_callback(vterm, &Impl::OnOutput, this);
    state = vterm_obtain_state(vterm);
    screen = vterm_obtain_screen(vterm);
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.settermprop = &Impl::OnTermProp;
      c.bell = &Impl::OnBell;
      return c;
    }();
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    SetVgaPalette(state);
  }

  void WriteToMaster(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = write(master, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail("write to the pseudo-terminal");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Reads what is there; waits up to `wait` for the first bytes. True when
  // something was read.
  bool Pump(std::chrono::milliseconds wait) {
    pollfd pfd{master, POLLIN, 0};
    int ready = poll(&pfd, 1, static_cast<int>(wait.count()));
    if (ready < 0 && errno == EINTR) return false;
    if (ready < 0) Fail("poll");
    if (ready == 0 || (pfd.revents & POLLIN) == 0) return false;
    char buffer[8192];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    const std::string_view written(buffer, static_cast<std::size_t>(n));
    received.append(written);
    if (options.answer) WriteToMaster(options.answer(written));
    GiveExtraAnswers();
    Feed(written);
    return true;
  }

  // Each query found once, however the reads cut it.
  void GiveExtraAnswers() {
    answeredUpTo.resize(options.extraAnswers.size(), 0);
    for (std::size_t i = 0; i < options.extraAnswers.size(); ++i) {
      const ExtraAnswer& answer = options.extraAnswers[i];
      for (std::size_t at; (at = received.find(answer.query, answeredUpTo[i])) != std::string::npos;) {
        WriteToMaster(answer.reply);
        answeredUpTo[i] = at + answer.query.size();
      }
    }
  }

  // libvterm shows a UTF-8 character split between two writes after plain
  // text as U+FFFD, so a read that ends inside one keeps that part back
  // until the rest comes, as a terminal waits for it.
  void Feed(std::string_view bytes) {
    heldBack.append(bytes);
    std::size_t whole = heldBack.size() - IncompleteUtf8Tail(heldBack);
    if (options.erasesInTerminalColours) whole = std::min(whole, heldBack.size() - IncompleteCsiTail(heldBack));
    Write(std::string_view(heldBack).substr(0, whole));
    heldBack.erase(0, whole);
  }

  void FeedHeldBack() {
    if (heldBack.empty()) return;
    Write(heldBack);
    heldBack.clear();
  }

  void Write(std::string_view bytes) {
    if (options.erasesInTerminalColours) {
      const std::string erasing = EraseInTerminalColours(bytes);
      vterm_input_write(vterm, erasing.data(), erasing.size());
    } else {
      vterm_input_write(vterm, bytes.data(), bytes.size());
    }
  }

  // How many bytes at the end begin a CSI sequence whose final byte has not come yet.
  static std::size_t IncompleteCsiTail(std::string_view bytes) {
    const std::size_t escape = bytes.rfind('\x1b');
    if (escape == std::string_view::npos) return 0;
    const std::string_view tail = bytes.substr(escape);
    if (tail.size() == 1) return 1;
    if (tail[1] != '[') return 0;
    for (std::size_t at = 2; at < tail.size(); ++at) {
      if (tail[at] >= 0x40 && tail[at] <= 0x7E) return 0;
    }
    return tail.size();
  }

  // How many bytes at the end begin a UTF-8 character that has not yet come whole.
  static std::size_t IncompleteUtf8Tail(std::string_view bytes) {
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
      const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
      if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      return length > back ? back : 0;
    }
    return 0;
  }

  void Drain() {
    while (Pump(std::chrono::milliseconds(0))) {
    }
  }

  bool Reap(int flags) {
    if (exitStatus || child < 0) return true;
    int status = 0;
    pid_t done = waitpid(child, &status, flags);
    if (done == child) {
      exitStatus = StatusFromWait(status);
      return true;
    }
    return false;
  }
};

TerminalSession::TerminalSession(std::vector<std::string> argv, TerminalOptions options)
    : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.options = std::move(options);
  if (argv.empty()) throw std::invalid_argument("TerminalSession needs a program");
  winsize size{};
  size.ws_row = static_cast<unsigned short>(s.options.rows);
  size.ws_col = static_cast<unsigned short>(s.options.columns);
  if (openpty(&s.master, &s.slave, nullptr, nullptr, &size) < 0) Fail("openpty");
  SetCloseOnExec(s.master);
  SetCloseOnExec(s.slave);
  if (tcgetattr(s.slave, &s.termiosBefore) < 0) Fail("tcgetattr");
  s.settingsBefore = FormatSettings(s.termiosBefore);
  s.StartEmulator();
  TypeAheadOfTheProgram(s.master, s.slave, s.options.typedBeforeStart);

  std::vector<std::string> environment = ChildEnvironment(s.options);
  std::vector<char*> envp = PointersTo(environment);
  std::vector<char*> args = PointersTo(argv);
  pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) StartChild(s.slave, s.options, args.data(), envp.data());
  s.child = pid;
}

TerminalSession::~TerminalSession() {
  Impl& s = *impl_;
  if (!s.Reap(WNOHANG)) {
    kill(s.child, SIGKILL);
    s.Reap(0);
  }
  if (s.vterm != nullptr) vterm_free(s.vterm);
  if (s.master >= 0) close(s.master);
  if (s.slave >= 0) close(s.slave);
}

void TerminalSession::Type(std::string_view bytes) { impl_->WriteToMaster(bytes); }

bool TerminalSession::WaitUntil(const std::function<bool(const TerminalSession&)>& condition,
                                std::chrono::milliseconds limit) {
  Impl& s = *impl_;
  const auto deadline = Clock::now() + limit;
  s.Drain();
  // A condition may look beyond the terminal (a file, the exit), so it is
  // asked again at least every slice even when no output comes.
  constexpr auto kSlice = std::chrono::milliseconds(10);
  while (!condition(*this)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    if (s.Pump(std::min(left, kSlice))) s.Drain();
  }
  return true;
}

bool TerminalSession::WaitForText(int row, std::string_view utf8, std::chrono::milliseconds limit) {
  return WaitUntil([&](const TerminalSession& t) { return t.RowText(row).find(utf8) != std::string::npos; },
                   limit);
}

std::optional<int> TerminalSession::WaitForExit(std::chrono::milliseconds limit) {
  Impl& s = *impl_;
  const auto deadline = Clock::now() + limit;
  // A short slice: the child's end is learnt from waitpid, not from the master.
  constexpr auto kSlice = std::chrono::milliseconds(5);
  while (!s.Reap(WNOHANG)) {
    if (Clock::now() >= deadline) {
      s.Drain();
      return std::nullopt;
    }
    s.Pump(kSlice);
  }
  s.Drain();
  s.FeedHeldBack();  // nothing more can come
  return s.exitStatus;
}

void TerminalSession::SendSignal(int signalNumber) {
  Impl& s = *impl_;
  if (!s.exitStatus && kill(s.child, signalNumber) < 0) Fail("kill");
}

void TerminalSession::Resize(int columns, int rows) {
  Impl& s = *impl_;
  s.Drain();
  vterm_set_size(s.vterm, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (ioctl(s.master, TIOCSWINSZ, &size) < 0) Fail("TIOCSWINSZ");
}

void TerminalSession::InjectIntoEmulator(std::string_view bytes) {
  Impl& s = *impl_;
  s.Drain();
  s.FeedHeldBack();
  vterm_input_write(s.vterm, bytes.data(), bytes.size());
}

void TerminalSession::RestoreSettingsBefore() {
  if (tcsetattr(impl_->slave, TCSANOW, &impl_->termiosBefore) < 0) Fail("tcsetattr");
}

Cell TerminalSession::CellAt(int row, int column) const {
  const Impl& s = *impl_;
  Cell cell;
  int rows = 0, columns = 0;
  vterm_get_size(s.vterm, &rows, &columns);
  if (row < 1 || row > rows || column < 1 || column > columns) return cell;
  VTermScreenCell v{};
  vterm_screen_get_cell(s.screen, VTermPos{row - 1, column - 1}, &v);
  if (v.chars[0] != 0 && v.chars[0] != static_cast<std::uint32_t>(-1)) cell.glyph = static_cast<char32_t>(v.chars[0]);
  // libvterm's own colour cube differs from the one terminals commonly
  // have, so palette entries are turned into RGB here.
  auto read = [&](VTermColor colour, Rgb& rgb, std::optional<int>& index) {
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
      index = colour.indexed.idx;
      rgb = PaletteColour(colour.indexed.idx);
      return;
    }
    vterm_screen_convert_color_to_rgb(s.screen, &colour);
    rgb = Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
  };
  read(v.fg, cell.foreground, cell.foregroundIndex);
  read(v.bg, cell.background, cell.backgroundIndex);
  cell.blink = v.attrs.blink != 0;
  cell.bold = v.attrs.bold != 0;
  cell.reverse = v.attrs.reverse != 0;
  return cell;
}

std::string TerminalSession::RowText(int row) const {
  const Impl& s = *impl_;
  int rows = 0, columns = 0;
  vterm_get_size(s.vterm, &rows, &columns);
  std::string text;
  if (row < 1 || row > rows) return text;
  for (int column = 0; column < columns; ++column) {
    VTermScreenCell v{};
    vterm_screen_get_cell(s.screen, VTermPos{row - 1, column}, &v);
    if (v.chars[0] == static_cast<std::uint32_t>(-1)) continue;  // right half of a wide glyph
    if (v.chars[0] == 0) {
      text += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && v.chars[i] != 0; ++i) AppendUtf8(text, v.chars[i]);
  }
  return text;
}

int TerminalSession::cursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.row + 1;
}

int TerminalSession::cursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.col + 1;
}

bool TerminalSession::cursorVisible() const { return impl_->cursorVisible; }

CursorLook TerminalSession::cursorShape() const {
  switch (impl_->cursorShape) {
    case VTERM_PROP_CURSORSHAPE_UNDERLINE: return CursorLook::Underline;
    case VTERM_PROP_CURSORSHAPE_BAR_LEFT: return CursorLook::BarLeft;
    default: return CursorLook::Block;
  }
}

bool TerminalSession::alternateScreen() const { return impl_->altScreen; }
int TerminalSession::bellCount() const { return impl_->bells; }
const std::string& TerminalSession::received() const { return impl_->received; }
void TerminalSession::ClearReceived() {
  impl_->received.clear();
  impl_->answeredUpTo.assign(impl_->answeredUpTo.size(), 0);
}
std::string TerminalSession::SettingsBefore() const { return impl_->settingsBefore; }

std::string TerminalSession::SettingsNow() const {
  termios now{};
  if (tcgetattr(impl_->slave, &now) < 0) Fail("tcgetattr");
  return FormatSettings(now);
}

int TerminalSession::pid() const { return impl_->child; }

std::string EraseInTerminalColours(std::string_view bytes) {
  std::string out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes[at] == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
      std::size_t end = at + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
      if (end < bytes.size()) {
        const std::string_view sequence = bytes.substr(at, end - at + 1);
        const char final = bytes[end];
        if (final == 'K' || final == 'J' || final == 'X') {
          out += "\x1b" "7\x1b[0m";  // the pen and the cursor kept, the pen reset
          out += sequence;
          out += "\x1b" "8";
        } else {
          out += sequence;
        }
        at = end + 1;
        continue;
      }
    }
    out += bytes[at++];
  }
  return out;
}

Rgb PcColour(int index) { return kVgaPalette.at(static_cast<std::size_t>(index)); }

Rgb PaletteColour(int index) {
  if (index < 16) return kVgaPalette[static_cast<std::size_t>(PcColourOfAnsi(index))];
  if (index < 232) {
    static constexpr std::array<std::uint8_t, 6> kLevels = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
    int cube = index - 16;
    return Rgb{kLevels[cube / 36], kLevels[(cube / 6) % 6], kLevels[cube % 6]};
  }
  auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
  return Rgb{grey, grey, grey};
}

}  // namespace ostrivane::testing
