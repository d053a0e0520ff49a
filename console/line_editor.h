// The one-line editor behind every text prompt: a prompt and an input field with insert and
// overwrite modes and a fixed set of editing keys, reading its keys from the keyboard.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "console/screen.h"

namespace quire {

class LineEditor {
 public:
  LineEditor(Keyboard& keyboard, Screen& screen);

  // The start-up step: notes whether the display is monochrome, for the field's colours and the
  // cursor's shape.
  void StartUp();

  // What a field does when the terminal changes size while it is edited: draw what lies behind
  // it at the new size and say the row the field is on now. Empty: the field stays as it is.
  using AfterResize = std::function<int()>;

  // The prompt and its input field at (x, y). Returns the edited text (the starting text again
  // after Esc); `key` is the key that ended the input: Enter or Esc, or extended Up or Down. After
  // a change of size the prompt and the field are drawn again on the row `after_resize` gives,
  // with the text typed so far.
  std::string LineInput(int x, int y, int width, std::string_view prompt, std::string_view text,
                        uint8_t& key, const AfterResize& after_resize = {});
  // The editing loop of an input field that starts at (column, row). `after_resize` draws
  // everything but the field's text again and returns the field's new row.
  std::string EditLine(int column, int row, int width, std::string_view initial, uint8_t& key,
                       const AfterResize& after_resize = {});

  // Ins switches it; a new field starts in the mode the last one ended in.
  bool InsertMode() const { return insert_mode_; }
  bool MonoDisplay() const { return mono_display_; }

 private:
  struct Field;

  // The editing steps of EditLine.
  Field OpenField(int column, int row, int width, std::string_view initial);
  void StartOver(Field& field);
  void TypeChar(Field& field, uint8_t c);
  void Backspace(Field& field);
  void Delete(Field& field);
  void EditingKey(Field& field, uint8_t k);
  void RewriteFrom(const Field& field, std::string_view shown);
  void WriteFieldAt(const Field& field);
  void WriteField(std::string_view text, int width);
  void PlaceCursor(const Field& field);
  void FollowResize(Field& field, const AfterResize& after_resize);

  Keyboard& keyboard_;
  Screen& screen_;
  bool insert_mode_ = true;
  bool mono_display_ = false;
};

}  // namespace quire
