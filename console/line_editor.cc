#include "console/line_editor.h"

#include <algorithm>

#include "text/cp437.h"
#include "text/strings.h"

namespace quire {
namespace {

// The characters the line editor takes as text: the blank through "}", and the letters of code
// page 437 beyond ASCII, which a UTF-8 terminal delivers when they are typed (é as 82h) and a book
// in another language needs at its prompts. "~", 7Fh and the control characters stay out.
bool Allowed(uint8_t c) { return (c >= 0x20 && c <= 0x7D) || IsCp437Letter(c); }

// What of a text a field of `width` cells can hold. A starting text longer than the field is cut
// to it, so that editing never writes over the cells beside the field; Esc still gives the caller
// the starting text unchanged.
std::string FieldText(std::string_view text, int width) {
  return std::string(text.substr(0, static_cast<size_t>(std::max(width, 0))));
}

}  // namespace

LineEditor::LineEditor(Keyboard& keyboard, Screen& screen) : keyboard_(keyboard), screen_(screen) {}

void LineEditor::StartUp() { mono_display_ = screen_.GetVideoMode() == 7; }

std::string LineEditor::LineInput(int x, int y, int width, std::string_view prompt, std::string_view text,
                                uint8_t& key, const AfterResize& after_resize) {
  const uint8_t caller_attr = screen_.TextAttr();
  // The prompt in bright white on the caller's background, then the empty field.
  const auto draw_prompt_and_field = [&](int row) {
    screen_.MoveCursor(x, row);
    screen_.SetTextAttr(static_cast<uint8_t>((caller_attr & 0x70) | 0x0F));
    screen_.WriteText(prompt);
    screen_.SetTextAttr(mono_display_ ? 0x70 : 0x1F);
    screen_.WriteText(RepeatChar(' ', width));
  };
  draw_prompt_and_field(y);
  const int field_x = x + static_cast<int>(prompt.size());
  AfterResize redraw;
  if (after_resize) {
    redraw = [&] {
      y = after_resize();
      draw_prompt_and_field(y);
      return y;
    };
  }
  const std::string result = EditLine(field_x, y, width, text, key, redraw);
  screen_.SetTextAttr(caller_attr);
  screen_.MoveCursor(x, y);
  screen_.WriteText(prompt);
  WriteField(result, width);
  return result;
}

// One input field being edited: the text, the 1-based position of the cursor in it and the
// field's place on the screen.
struct LineEditor::Field {
  std::string text;
  int pos = 1;
  int start_x = 1;
  int row = 1;
  int width = 0;
  int Length() const { return static_cast<int>(text.size()); }
};

std::string LineEditor::EditLine(int column, int row, int width, std::string_view initial, uint8_t& key,
                               const AfterResize& after_resize) {
  Field field = OpenField(column, row, width, initial);
  bool first = true;
  for (;;) {
    key = keyboard_.KeyRead();
    const bool extended = keyboard_.ExtendedKey();
    // A change of size is no key: the field follows it and the editing goes on as it was.
    if (extended && key == kResizeKey) {
      FollowResize(field, after_resize);
      continue;
    }
    if (first && !extended && Allowed(key)) StartOver(field);
    first = false;
    if (extended) {
      if (key == key::kUp || key == key::kDown) return field.text;
      EditingKey(field, key);
    } else if (key == key::kEnter) {
      return field.text;
    } else if (key == key::kEsc) {
      field.text = FieldText(initial, field.width);
      WriteFieldAt(field);
      return std::string(initial);
    } else if (key == key::kBackspace) {
      Backspace(field);
    } else if (Allowed(key)) {
      TypeChar(field, key);
    }
  }
}

// Writes the starting text at the field's place and shows the normal underline cursor after it.
LineEditor::Field LineEditor::OpenField(int column, int row, int width, std::string_view initial) {
  Field field;
  field.width = std::max(width, 0);
  field.row = row;
  field.text = FieldText(initial, field.width);
  screen_.MoveCursor(column, row);
  field.start_x = screen_.CursorColumn();
  screen_.WriteText(field.text);
  if (mono_display_) {
    screen_.SetCursorShape(12, 13);
  } else {
    screen_.SetCursorShape(6, 7);
  }
  field.pos = field.Length() + 1;
  return field;
}

// Type-over: a character as the first key replaces the starting text.
void LineEditor::StartOver(Field& field) {
  field.text.clear();
  field.pos = 1;
  screen_.MoveCursor(field.start_x, field.row);
  screen_.WriteText(RepeatChar(' ', field.width));
  screen_.MoveCursor(field.start_x, field.row);
}

void LineEditor::TypeChar(Field& field, uint8_t c) {
  if (field.pos > field.width) return;
  const size_t at = static_cast<size_t>(field.pos - 1);
  if (insert_mode_) {
    if (field.Length() >= field.width) return;
    field.text.insert(at, 1, static_cast<char>(c));
    RewriteFrom(field, field.text);
  } else {
    if (at < field.text.size()) {
      field.text[at] = static_cast<char>(c);
    } else {
      field.text.push_back(static_cast<char>(c));
    }
    screen_.WriteText(std::string(1, static_cast<char>(c)));
  }
  if (field.pos < field.width) ++field.pos;
  PlaceCursor(field);
}

void LineEditor::Backspace(Field& field) {
  if (field.pos <= 1) return;
  --field.pos;
  field.text.erase(static_cast<size_t>(field.pos - 1), 1);
  RewriteFrom(field, field.text + ' ');
  PlaceCursor(field);
}

// Del takes the character under the cursor; the cursor stays where it is.
void LineEditor::Delete(Field& field) {
  if (field.pos <= field.Length()) field.text.erase(static_cast<size_t>(field.pos - 1), 1);
  const Screen::CursorState at = screen_.ReadCursor();
  RewriteFrom(field, field.text + ' ');
  screen_.PlaceCursor(at.x, at.y);
}

void LineEditor::EditingKey(Field& field, uint8_t k) {
  switch (k) {
    case key::kDel:
      Delete(field);
      return;
    case key::kIns:
      insert_mode_ = !insert_mode_;
      return;
    case key::kLeft:
      if (field.pos > 1) --field.pos;
      break;
    case key::kRight:
      if (field.pos < field.width && field.pos < field.Length() + 1) ++field.pos;
      break;
    case key::kHome:
      field.pos = 1;
      break;
    case key::kEnd:
      field.pos = field.Length() < field.width ? field.Length() + 1 : field.Length();
      break;
    default:
      return;  // other extended keys (and kResizeKey) do nothing here
  }
  PlaceCursor(field);
}

// Writes `shown` from the field's first column, never past its last cell.
void LineEditor::RewriteFrom(const Field& field, std::string_view shown) {
  screen_.MoveCursor(field.start_x, field.row);
  screen_.WriteText(shown.substr(0, static_cast<size_t>(field.width)));
}

// The text from the field's first column and blanks for the rest of the field.
void LineEditor::WriteFieldAt(const Field& field) {
  screen_.MoveCursor(field.start_x, field.row);
  WriteField(field.text, field.width);
}

void LineEditor::WriteField(std::string_view text, int width) {
  const std::string shown = FieldText(text, width);
  screen_.WriteText(shown);
  screen_.WriteText(RepeatChar(' ', width - static_cast<int>(shown.size())));
}

// The owner draws what lies behind the field at the new size; the field's text and cursor come
// back where they were.
void LineEditor::FollowResize(Field& field, const AfterResize& after_resize) {
  if (!after_resize || !keyboard_.TakeResize()) return;
  const uint8_t field_attr = screen_.TextAttr();
  field.row = after_resize();
  screen_.SetTextAttr(field_attr);
  screen_.MoveCursor(field.start_x, field.row);
  screen_.WriteText(field.text);
  PlaceCursor(field);
}

void LineEditor::PlaceCursor(const Field& field) {
  screen_.MoveCursor(field.start_x + field.pos - 1, field.row);
}

}  // namespace quire
