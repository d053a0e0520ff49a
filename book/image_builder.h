// Lays a book out into a BookImage: the header fields, the lines packed into the four chunks in
// reading order, the line, chunk and section tables. The binding tool builds every book through
// it, and tests build their small books with it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "book/book_image.h"

namespace quire {

class ImageBuilder {
 public:
  ImageBuilder() = default;

  // Strings longer than their field's capacity are cut; counts beyond a table are refused by
  // Build.
  void SetMarginWidth(uint8_t width) { margin_width_ = width; }
  void SetSchemeNumber(uint8_t scheme) { scheme_number_ = scheme; }
  void SetTitle(std::string_view title) { title_ = title; }
  void AddHeading(std::string_view heading) { headings_.emplace_back(heading); }
  void SetMenuStyle(uint8_t style) { menu_style_ = style; }
  void AddInfoLine(std::string_view line) { info_lines_.emplace_back(line); }
  void SetOutputOptions(uint8_t options) { output_options_ = options; }
  void SetPackedTextFlag(uint8_t flag) { packed_text_flag_ = flag; }

  // A section with this menu title starts at the next line added.
  void StartSection(std::string_view menu_title);
  // One stored line, without its carriage return.
  void AddLine(std::string_view bytes);
  int LineCount() const { return static_cast<int>(lines_.size()); }
  int SectionCount() const { return static_cast<int>(sections_.size()); }

  struct Result {
    bool ok = false;
    std::string error;  // what does not fit, with the figure that overflows
    BookImage image;
  };
  // Unused header room is filled with 49h ('I'); unused chunk room with zeros.
  Result Build() const;

 private:
  struct Section {
    std::string title;
    int first_line;  // 1-based; LineCount() + 1 until its first line is added
  };

  uint8_t margin_width_ = 0;
  uint8_t scheme_number_ = 0;
  std::string title_;
  std::vector<std::string> headings_;
  uint8_t menu_style_ = 1;
  std::vector<std::string> info_lines_;
  uint8_t output_options_ = 0;
  uint8_t packed_text_flag_ = 0;
  std::vector<Section> sections_;
  std::vector<std::string> lines_;

  // Each gives the first reason the book cannot be built, or "".
  std::string CheckCounts() const;
  std::string CheckLines() const;
  std::string CheckSections() const;
  std::string TooMuchText(size_t line_index) const;
  static void WriteLine(BookImage& image, int chunk, size_t offset, std::string_view line);
  void WriteHeader(BookImage& image, const std::vector<uint16_t>& offsets,
                   const std::array<uint16_t, kChunkCount - 1>& limits) const;
  static void WriteStrings(BookImage& image, size_t count_offset, size_t table_offset, int capacity,
                           const std::vector<std::string>& strings);
};

}  // namespace quire
