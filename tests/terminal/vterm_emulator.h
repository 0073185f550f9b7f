#pragma once
// libvterm as the tests' terminal, one wrapper for every test that reads an
// emulator's cells: bytes in, cells, colours and the cursor out, and the
// PC's VGA colours in its 16-colour palette where a test counts on them.

#include <vterm.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace ostrivane::testing {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The VGA colours, by PC colour number.
inline constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// The PC colour of each ANSI palette entry 0-15.
int PcColourOfAnsi(int ansi);
// The VGA colours into the emulator's 16-colour palette, in ANSI order.
void SetVgaPalette(VTermState* state);

class VtermEmulator {
 public:
  struct Options {
    bool vgaPalette = false;     // the VGA colours in the 16-colour palette
    bool boldIsBright = false;   // bold shows as the bright colour
    bool erasesInTerminalColours = false;  // as a terminal without bce (EraseInTerminalColours)
  };
  VtermEmulator(int rows, int columns, Options options);
  ~VtermEmulator();
  VtermEmulator(const VtermEmulator&) = delete;
  VtermEmulator& operator=(const VtermEmulator&) = delete;

  void Feed(std::string_view bytes);
  VTermScreenCell CellAt(int row, int column) const;  // 1-based
  Rgb ToRgb(VTermColor colour) const;

  int cursorRow() const { return CursorPosition().row + 1; }
  int cursorColumn() const { return CursorPosition().col + 1; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorShape() const { return cursorShape_; }
  int linesScrolledOff() const { return linesScrolledOff_; }
  int bells() const { return bells_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  VTermState* state() const { return state_; }

 private:
  VTermPos CursorPosition() const;
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user);
  static int OnPushLine(int, const VTermScreenCell*, void* user);
  static int OnBell(void* user);

  int rows_;
  int columns_;
  Options options_;
  VTerm* vt_ = nullptr;
  VTermState* state_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursorVisible_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  int linesScrolledOff_ = 0;
  int bells_ = 0;
};

}  // namespace ostrivane::testing
