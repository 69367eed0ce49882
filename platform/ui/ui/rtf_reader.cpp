/*
 * Turns RTF into UTF-8 text with runs of colour. Reader goes through the bytes once with a stack
 * of groups: an opening brace copies the current settings, a closing one returns to the outer
 * ones. Backslashes go to ControlAt, which hands words to Word and symbols to SymbolAt, while
 * plain bytes go to Text. Characters to be shown meet in Put, which drops those of hidden groups,
 * picks the colour and extends the runs.
 */
#include "ui/rtf_reader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ui {

namespace {

// Stands in for a surrogate half without its partner.
constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 in 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Outside the table a byte is its own code point: 0xE9 stays U+00E9, while 0x93 becomes U+201C.
char32_t FromCp1252(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kCp1252High[byte - 0x80];
  return byte;
}

// U+2014 takes the three-byte branch and gives E2 80 94.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Destinations whose text is never shown.
constexpr std::string_view kSkippedDestinations[] = {
    // clang-format off
    "fonttbl", "stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf",
    "footer", "footerl", "footerr", "footerf", "footnote", "filetbl", "listtable",
    "listoverridetable", "revtbl", "rsidtbl", "generator", "xmlnstbl", "themedata",
    "colorschememapping", "latentstyles", "datastore", "object", "fldinst", "nonshppict",
    // clang-format on
};

struct NamedCharacter {
  std::string_view word;
  char32_t cp;
};
constexpr NamedCharacter kNamedCharacters[] = {
    {"emdash", 0x2014},  {"endash", 0x2013},    {"emspace", 0x2003},
    {"enspace", 0x2002}, {"bullet", 0x2022},    {"lquote", 0x2018},
    {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
};

// Copied at each opening brace, so inner groups inherit the flags. Nothing sets skip or colorTable
// back to false; only the closing brace ends them.
struct Group {
  int color = -1;  // index into the colour table; -1: the default colour
  int uc = 1;      // fallback characters after \uN
  bool skip = false;
  bool colorTable = false;
};

class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  // Fails on a wrong opening or too deep nesting. Input that ends early still counts as read, with
  // the text gathered so far.
  bool Read(AttributedText& out) {
    size_t i = 0;
    while (i < data_.size() &&
           (data_[i] == ' ' || data_[i] == '\t' || data_[i] == '\r' || data_[i] == '\n'))
      ++i;
    if (data_.substr(i, 5) != "{\\rtf") return false;
    groups_.push_back(Group{});  // outside the document
    while (i < data_.size()) {
      const char c = data_[i];
      if (c == '{') {
        // The entry pushed above is counted too, so exactly kRtfMaxGroupDepth nested groups are
        // accepted.
        if (static_cast<int>(groups_.size()) > kRtfMaxGroupDepth) return false;
        // A brace ends the run of fallback characters, even if fewer than announced were seen.
        fallback_ = 0;
        groups_.push_back(groups_.back());
        ++i;
        continue;
      }
      if (c == '}') {
        fallback_ = 0;
        groups_.pop_back();
        ++i;
        if (groups_.size() <= 1) break;  // the document's own group closed
        continue;
      }
      if (c == '\\') {
        i = ControlAt(i + 1);
      } else {
        // Raw line breaks only wrap the source; shown ones come from words such as \par.
        if (c != '\r' && c != '\n') Text(c);
        ++i;
      }
    }
    out.text = std::move(text_);
    out.runs = std::move(runs_);
    return true;
  }

 private:
  Group& Current() { return groups_.back(); }

  // Reads the control word or symbol after a backslash at `i`; answers
  // where reading goes on.
  size_t ControlAt(size_t i) {
    if (i >= data_.size()) return i;
    const char c = data_[i];
    if (!IsLetter(c)) return SymbolAt(i);
    size_t end = i;
    while (end < data_.size() && IsLetter(data_[end]) && end - i < 32) ++end;
    const std::string_view word = data_.substr(i, end - i);
    // Stays empty without a number, which Word needs in order to tell a bare word from one with 0.
    std::optional<long> param;
    if (end < data_.size() && (IsDigit(data_[end]) || data_[end] == '-')) {
      const bool negative = data_[end] == '-';
      size_t digits = end + (negative ? 1 : 0);
      long value = 0;
      size_t n = 0;
      // Ten digits at most, so the largest value, 9999999999, fits a 64-bit long.
      while (digits < data_.size() && IsDigit(data_[digits]) && n < 10) {
        value = value * 10 + (data_[digits] - '0');
        ++digits;
        ++n;
      }
      // A hyphen without digits is not part of the word and is left to be read as text.
      if (n > 0) {
        param = negative ? -value : value;
        end = digits;
      }
    }
    // Just one space is swallowed; a second one is text.
    if (end < data_.size() && data_[end] == ' ') ++end;  // the word's delimiter
    Word(word, param);
    return end;
  }

  size_t SymbolAt(size_t i) {
    const char c = data_[i];
    switch (c) {
      case '\\':
      case '{':
      case '}': Text(c); return i + 1;
      case '\'': {
        // \'e9 gives the byte 0xE9. Without two hex digits only the backslash and quote are
        // dropped.
        if (i + 2 < data_.size() && HexDigit(data_[i + 1]) >= 0 && HexDigit(data_[i + 2]) >= 0) {
          const int byte = HexDigit(data_[i + 1]) * 16 + HexDigit(data_[i + 2]);
          if (!SkipFallback()) Emit(FromCp1252(static_cast<unsigned char>(byte)));
          return i + 3;
        }
        return i + 1;
      }
      case '~':
        if (!SkipFallback()) Emit(0x00A0);
        return i + 1;
      case '_':
        if (!SkipFallback()) Emit(0x2011);
        return i + 1;
      // Hides the rest of the group, whatever word follows.
      case '*': Current().skip = true; return i + 1;
      case '\n':
      case '\r':
        if (!SkipFallback()) Emit('\n');
        return i + 1;
      default:  // optional hyphens, index entries and the like: nothing shown
        SkipFallback();
        return i + 1;
    }
  }

  // A whole control word uses up one fallback character, and then has no effect.
  void Word(std::string_view word, std::optional<long> param) {
    if (SkipFallback()) return;
    Group& g = Current();
    if (word == "colortbl") {
      g.colorTable = true;
      return;
    }
    for (std::string_view skipped : kSkippedDestinations) {
      if (word == skipped) {
        g.skip = true;
        return;
      }
    }
    if (g.colorTable) {
      long v = param.value_or(0);
      v = v < 0 ? 0 : (v > 255 ? 255 : v);
      double* component = word == "red"     ? &entry_.red
                          : word == "green" ? &entry_.green
                          : word == "blue"  ? &entry_.blue
                                            : nullptr;
      if (component) {
        *component = static_cast<double>(v) / 255.0;
        entrySet_ = true;
      }
      return;
    }
    if (word == "cf") {
      const long n = param.value_or(0);
      // Keeps the index, not the colour; Put looks it up for each character.
      g.color = n < 0 || n > 0xFFFF ? -1 : static_cast<int>(n);
    } else if (word == "plain") {
      g.color = -1;
    } else if (word == "uc") {
      const long n = param.value_or(1);
      g.uc = n < 0 ? 0 : (n > 16 ? 16 : static_cast<int>(n));
    } else if (word == "u" && param) {
      long n = *param;
      // The parameter is a signed 16-bit number: -10179 becomes 55357, which is 0xD83D.
      if (n < 0) n += 65536;
      Unicode(static_cast<char32_t>(n & 0xFFFF));
      fallback_ = g.uc;
    } else if (word == "par" || word == "line" || word == "sect" || word == "page") {
      Emit('\n');
    } else if (word == "tab") {
      Emit('\t');
    } else {
      for (const NamedCharacter& named : kNamedCharacters) {
        if (word == named.word) Emit(named.cp);
      }
    }
  }

  void Text(char c) {
    if (SkipFallback()) return;
    Group& g = Current();
    if (g.colorTable && !g.skip) {
      // A semicolon closes an entry, and one without components means the default colour. In
      // {\colortbl;\red255;} entry 0 is the default and entry 1 is red.
      if (c == ';') {
        colors_.push_back(entrySet_ ? std::optional<TextColor>(entry_) : std::nullopt);
        entry_ = TextColor{};
        entrySet_ = false;
      }
      return;
    }
    Emit(FromCp1252(static_cast<unsigned char>(c)));
  }

  // A fallback character after \uN is dropped; answers whether it was one.
  bool SkipFallback() {
    if (fallback_ <= 0) return false;
    --fallback_;
    return true;
  }

  void Unicode(char32_t unit) {
    // A high half waits for the next unit: 0xD83D then 0xDE00 combine to U+1F600.
    if (unit >= 0xD800 && unit < 0xDC00) {
      FlushSurrogate();
      highSurrogate_ = unit;
      return;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
      if (highSurrogate_) {
        const char32_t cp = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
        highSurrogate_ = 0;
        Emit(cp);
      } else {
        Emit(kReplacement);
      }
      return;
    }
    if (unit != 0) Emit(unit);
  }

  void FlushSurrogate() {
    if (!highSurrogate_) return;
    highSurrogate_ = 0;
    Put(kReplacement);
  }

  // A waiting high half comes out first, as a replacement character, to keep the order of the
  // text.
  void Emit(char32_t cp) {
    FlushSurrogate();
    Put(cp);
  }

  void Put(char32_t cp) {
    const Group& g = Current();
    if (g.skip || g.colorTable || groups_.size() <= 1) return;
    const TextColor color =
        g.color >= 0 && g.color < static_cast<int>(colors_.size()) && colors_[g.color]
            ? *colors_[g.color]
            : kDefaultTextColor;
    // Ranges count UTF-8 bytes, not characters: an em dash adds 3.
    const size_t at = text_.size();
    AppendUtf8(text_, cp);
    const size_t length = text_.size() - at;
    // Colours are compared by value, so two table entries of the same colour share a run.
    if (!runs_.empty() && runs_.back().color == color) {
      runs_.back().range.length += length;
    } else {
      runs_.push_back(TextRun{TextRange{at, length}, color});
    }
  }

  std::string_view data_;
  std::vector<Group> groups_;
  int fallback_ = 0;
  // Zero means that no high half is waiting.
  char32_t highSurrogate_ = 0;
  std::vector<std::optional<TextColor>> colors_;
  TextColor entry_;
  bool entrySet_ = false;
  std::string text_;
  std::vector<TextRun> runs_;
};

}  // namespace

bool ReadRtf(std::string_view data, AttributedText& out) {
  // Read into a local, so the caller's text stays as it was on failure.
  AttributedText read;
  if (!Reader(data).Read(read)) return false;
  out = std::move(read);
  return true;
}

}  // namespace ui
