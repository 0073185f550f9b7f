/*
 * Writes bytes into a libvterm terminal and reads back the cells, colours and cursor position they
 * lead to. The constructor registers static callbacks with this object as their user pointer.
 * While libvterm handles input, they update the cursor state and the counts that the getters
 * return.
 */
#include "vterm_emulator.h"

#include <string>

#include "pty_harness.h"

namespace ostrivane::testing {

// ANSI colour bits are red, green, blue from bit 0; the PC's blue, green, red.
int PcColourOfAnsi(int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2) | (ansi & 8); }

// Entry 3, ANSI yellow, takes PC colour 6, the brown {0xAA, 0x55, 0x00}; entry 9 takes 12, as the
// bright bit stays in place.
void SetVgaPalette(VTermState* state) {
  for (int ansi = 0; ansi < 16; ++ansi) {
    const Rgb rgb = kVgaPalette[static_cast<std::size_t>(PcColourOfAnsi(ansi))];
    VTermColor colour;
    vterm_color_rgb(&colour, rgb.r, rgb.g, rgb.b);
    vterm_state_set_palette_color(state, ansi, &colour);
  }
}

VtermEmulator::VtermEmulator(int rows, int columns, Options options)
    : rows_(rows), columns_(columns), options_(options), vt_(vterm_new(rows, columns)) {
  vterm_set_utf8(vt_, 1);
  state_ = vterm_obtain_state(vt_);
  screen_ = vterm_obtain_screen(vt_);
  callbacks_.settermprop = &VtermEmulator::OnTermProp;
  callbacks_.sb_pushline = &VtermEmulator::OnPushLine;
  callbacks_.bell = &VtermEmulator::OnBell;
  // libvterm keeps both pointers, so this object must stay at its address while vt_ lives.
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_reset(screen_, 1);
  if (options_.boldIsBright) vterm_state_set_bold_highbright(state_, 1);
  if (options_.vgaPalette) SetVgaPalette(state_);
}

// Frees the state and the screen too, which belong to vt_.
VtermEmulator::~VtermEmulator() { vterm_free(vt_); }

void VtermEmulator::Feed(std::string_view bytes) {
  const std::string erasing = options_.erasesInTerminalColours ? EraseInTerminalColours(bytes) : std::string(bytes);
  vterm_input_write(vt_, erasing.data(), erasing.size());
  vterm_screen_flush_damage(screen_);
}

VTermScreenCell VtermEmulator::CellAt(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

// Takes a copy because libvterm converts in place, looking indexed colours up in the palette.
Rgb VtermEmulator::ToRgb(VTermColor colour) const {
  vterm_screen_convert_color_to_rgb(screen_, &colour);
  return {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

VTermPos VtermEmulator::CursorPosition() const {
  VTermPos position{};
  vterm_state_get_cursorpos(state_, &position);
  return position;
}

int VtermEmulator::OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto& self = *static_cast<VtermEmulator*>(user);
  // VTermValue is a union: the property tells which member may be read.
  if (prop == VTERM_PROP_CURSORVISIBLE) self.cursorVisible_ = value->boolean != 0;
  if (prop == VTERM_PROP_CURSORSHAPE) self.cursorShape_ = value->number;
  return 1;
}

int VtermEmulator::OnPushLine(int, const VTermScreenCell*, void* user) {
  ++static_cast<VtermEmulator*>(user)->linesScrolledOff_;
  return 1;
}

int VtermEmulator::OnBell(void* user) {
  ++static_cast<VtermEmulator*>(user)->bells_;
  return 1;
}

}  // namespace ostrivane::testing
