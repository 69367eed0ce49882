#include "foundation/pn_qor_xml.h"

#include <libxml/xmlreader.h>
#include <libxml/xmlwriter.h>

#include <charconv>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

namespace {

// ---------------------------------------------------------------- texts

// Strict UTF-8 holding only characters an XML 1.0 document can carry: no
// control characters but tab, line feed and carriage return, no surrogates,
// no U+FFFE or U+FFFF.
bool IsXmlText(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    uint32_t c = *p;
    int more = 0;
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
      ++p;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
      c &= 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      c &= 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      c &= 0x07;
    } else {
      return false;
    }
    if (end - p <= more) return false;
    for (int i = 1; i <= more; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      c = c << 6 | (p[i] & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE ||
        c == 0xFFFF)
      return false;
    p += more + 1;
  }
  return true;
}

// A metadata text: the bytes before its terminator, within its field.
std::string FieldText(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

// Copies text into a fixed field, cut to leave room for the terminator and
// never in the middle of a UTF-8 sequence; the rest of the field is zeroed.
void CopyCut(char* field, size_t size, const std::string& text) {
  size_t n = text.size();
  if (n > size - 1) {
    n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), n);
}

template <size_t N>
void CopyCut(char (&field)[N], const std::string& text) {
  CopyCut(field, N, text);
}

// ---------------------------------------------------------------- defaults

constexpr int32_t kDefaultTCScale = 24000;
constexpr int32_t kDefaultTCRate = 1001;
constexpr const char* kZeroTC = "00:00:00:00";
constexpr const char* kUntitled = "untitled";
constexpr const char* kNone = "none";
constexpr const char* kOne = "1";

void DefaultTimeCode(PnFileMetaData& m) {
  m.timeCode = 0;
  m.userBits = 0;
  m.timeCodeType = kPnTimeCodeType24;
  m.dropFrame = 0;
  m.timeCodeScale = kDefaultTCScale;
  m.timeCodeRate = kDefaultTCRate;
}

void DefaultHostData(PnHostMetaData& h) {
  CopyCut(h.originTimeCode, kZeroTC);
  h.originTimeCodeScale = kDefaultTCScale;
  h.originTimeCodeRate = kDefaultTCRate;
  CopyCut(h.originReelName, kUntitled);
  CopyCut(h.alternateTimeCode, kZeroTC);
  h.alternateTimeCodeScale = kDefaultTCScale;
  h.alternateTimeCodeRate = kDefaultTCRate;
  CopyCut(h.alternateReelName, kUntitled);
  CopyCut(h.comment, kNone);
  h.dataType = 1;
}

// What a document that stops early, or whose log group is cut short, is
// taken to say about everything from the flags on.
void DefaultFromFlagsOn(PnFileMetaData& m) {
  m.flags = 0;
  DefaultTimeCode(m);
  CopyCut(m.reelName, kUntitled);
  DefaultHostData(m.hostMetaData);
}

// ---------------------------------------------------------------- rates

struct PairMap {
  int32_t fromScale, fromRate, toScale, toRate;
};

constexpr PairMap kPairMaps[] = {
    {15, 1, 15000, 1000},       {1500, 100, 15000, 1000},   {24, 1, 24000, 1000},
    {2400, 100, 24000, 1000},   {25, 1, 25000, 1000},       {2500, 100, 25000, 1000},
    {30, 1, 30000, 1000},       {3000, 100, 30000, 1000},   {50, 1, 50000, 1000},
    {5000, 100, 50000, 1000},   {60, 1, 60000, 1000},       {6000, 100, 60000, 1000},
    {2997, 100, 30000, 1001},   {29970, 1000, 30000, 1001}, {5994, 100, 60000, 1001},
    {59940, 1000, 60000, 1001}, {2400, 101, 24000, 1001},   {2997, 125, 24000, 1001},
    {23976, 1000, 24000, 1001}, {14985, 1001, 15000, 1001},
};

// The pairs a side-car may hold once normalised.
bool IsSideCarPair(int32_t scale, int32_t rate) {
  switch (scale) {
    case 15000:
    case 24000:
    case 30000:
    case 60000: return rate == 1000 || rate == 1001;
    case 25000:
    case 50000: return rate == 1000;
    default: return false;
  }
}

// ---------------------------------------------------------------- writing

class Writer {
 public:
  explicit Writer(xmlTextWriterPtr w) : w_(w) {}

  void Start(const char* name, bool versioned = false) {
    Check(xmlTextWriterStartElement(w_, X(name)));
    if (versioned) Check(xmlTextWriterWriteAttribute(w_, X("version"), X("1.0")));
  }
  void End() { Check(xmlTextWriterEndElement(w_)); }
  // A text the document cannot carry is written as an empty element.
  void Text(const char* name, const std::string& text) {
    Check(xmlTextWriterWriteElement(w_, X(name), X(IsXmlText(text) ? text.c_str() : "")));
  }
  void Number(const char* name, long long value) { Text(name, std::to_string(value)); }
  void Check(int rc) { ok_ = ok_ && rc >= 0; }
  bool ok() const { return ok_; }

 private:
  static const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
  xmlTextWriterPtr w_;
  bool ok_ = true;
};

// The text of a flagged field, else the text a reader takes when unflagged.
template <size_t N>
std::string Flagged(const PnFileMetaData& m, uint32_t bit, const char (&field)[N],
                    const char* otherwise) {
  return (m.flags & bit) ? FieldText(field, N) : otherwise;
}

void WriteBody(Writer& w, const std::string& masterClip, const PnQORFileData& d,
               const PnFileMetaData& m) {
  w.Start("QORFileData", true);
  w.Text("MasterClip", masterClip);
  w.Number("PARNum", d.parNum);
  w.Number("PARDen", d.parDen);
  w.Number("TimeScale", d.timeScale);
  w.Number("TimeRate", d.timeRate);
  w.Number("FieldType", d.fieldType);
  w.Number("FileDataFlags", m.flags);

  w.Start("TimeCode", true);
  w.Number("TC", static_cast<int32_t>(m.timeCode));
  w.Number("UserBits", m.userBits);
  w.Number("TimeCodeType", m.timeCodeType);
  w.Number("DF", m.dropFrame);
  w.Number("TCScale", m.timeCodeScale);
  w.Number("TCRate", m.timeCodeRate);
  w.End();

  // Key code is not carried; the group keeps its place with zero digits.
  w.Start("KeyKode", true);
  w.Text("FilmID", "00");
  w.Text("FilmType", "00");
  w.Text("FilmOffset", "00");
  w.Text("FilmPrefix", "000000");
  w.Text("FilmCount", "0000");
  w.End();

  w.Start("LogInfo", true);
  w.Text("Project", Flagged(m, kPnMetaProject, m.project, kNone));
  w.Text("ReelName", Flagged(m, kPnMetaReelName, m.reelName, kUntitled));
  w.Text("Description", Flagged(m, kPnMetaDescription, m.description, kNone));
  w.Text("Scene", Flagged(m, kPnMetaScene, m.scene, kOne));
  w.Text("Shot", Flagged(m, kPnMetaShot, m.shot, kOne));
  w.Text("Take", Flagged(m, kPnMetaTake, m.take, kOne));
  w.End();

  PnHostMetaData h = m.hostMetaData;
  if (!(m.flags & kPnMetaHostData)) DefaultHostData(h);
  w.Start("PPro2MetaData", true);
  w.Text("OrgTC", FieldText(h.originTimeCode, sizeof h.originTimeCode));
  w.Number("OrgTCScale", h.originTimeCodeScale);
  w.Number("OrgTCRate", h.originTimeCodeRate);
  w.Text("OrgReelName", FieldText(h.originReelName, sizeof h.originReelName));
  w.Text("AltTC", FieldText(h.alternateTimeCode, sizeof h.alternateTimeCode));
  w.Number("AltTCScale", h.alternateTimeCodeScale);
  w.Number("AltTCRate", h.alternateTimeCodeRate);
  w.Text("AltReelName", FieldText(h.alternateReelName, sizeof h.alternateReelName));
  w.Text("Comment", FieldText(h.comment, sizeof h.comment));
  w.Number("DataType", h.dataType);
  w.End();

  w.End();
}

// ---------------------------------------------------------------- reading

bool Is(const xmlNode* n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE &&
         xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>(name));
}

// Only element children have a place; comments, blanks and stray text
// between them do not.
std::vector<xmlNode*> Elements(xmlNode* parent) {
  std::vector<xmlNode*> out;
  for (xmlNode* c = parent->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  return out;
}

// The element's own text. Entity references are left out: their content is
// never taken from a side-car.
std::string Text(const xmlNode* n) {
  std::string out;
  for (const xmlNode* c = n->children; c; c = c->next)
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
      out += reinterpret_cast<const char*>(c->content);
  return out;
}

// A decimal number, blanks around it allowed; anything else is no number.
std::optional<int64_t> Number(const xmlNode* n, int64_t lo, int64_t hi) {
  const std::string s = Text(n);
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::nullopt;
  size_t e = s.find_last_not_of(" \t\r\n") + 1;
  if (s[b] == '+') ++b;
  int64_t v = 0;
  const auto [p, ec] = std::from_chars(s.data() + b, s.data() + e, v);
  if (ec != std::errc() || p != s.data() + e || v < lo || v > hi) return std::nullopt;
  return v;
}

constexpr int64_t kI32Min = INT32_MIN, kI32Max = INT32_MAX, kU32Max = UINT32_MAX;

// The element at a position, when it has the expected name and a number.
std::optional<int64_t> NumberAt(const xmlNode* n, const char* name, int64_t lo = kI32Min,
                                int64_t hi = kI32Max) {
  return Is(n, name) ? Number(n, lo, hi) : std::nullopt;
}

// A 32-bit field stored unsigned; the writer prints some of them signed.
std::optional<uint32_t> Word(const xmlNode* n, const char* name) {
  const auto v = NumberAt(n, name, kI32Min, kU32Max);
  return v ? std::optional<uint32_t>(static_cast<uint32_t>(*v)) : std::nullopt;
}

bool ReadTimeCode(xmlNode* group, PnFileMetaData& m) {
  const auto kids = Elements(group);
  if (kids.size() < 6) return false;
  const auto tc = Word(kids[0], "TC");
  const auto userBits = Word(kids[1], "UserBits");
  const auto type = Word(kids[2], "TimeCodeType");
  const auto drop = NumberAt(kids[3], "DF", 0, 255);
  const auto scale = Word(kids[4], "TCScale");
  const auto rate = Word(kids[5], "TCRate");
  if (!tc || !userBits || !type || !drop || !scale || !rate) return false;
  m.timeCode = *tc;
  m.userBits = *userBits;
  m.timeCodeType = *type <= kPnTimeCodeType25 ? *type : kPnTimeCodeType30;
  m.dropFrame = static_cast<uint8_t>(*drop);
  m.timeCodeScale = *scale;
  m.timeCodeRate = *rate;
  return true;
}

// Project, reel name, description, scene, shot and take by position; a
// field whose place holds something else keeps its default.
void ReadLogInfo(const std::vector<xmlNode*>& kids, PnFileMetaData& m) {
  struct Field {
    const char* name;
    char* text;
    size_t size;
  };
  const Field fields[] = {
      {"Project", m.project, sizeof m.project},
      {"ReelName", m.reelName, sizeof m.reelName},
      {"Description", m.description, sizeof m.description},
      {"Scene", m.scene, sizeof m.scene},
      {"Shot", m.shot, sizeof m.shot},
      {"Take", m.take, sizeof m.take},
  };
  for (size_t i = 0; i < std::size(fields) && i < kids.size(); ++i)
    if (Is(kids[i], fields[i].name)) CopyCut(fields[i].text, fields[i].size, Text(kids[i]));
}

// The host block by position; its comment must be there, else the whole
// block keeps its defaults.
void ReadHostData(const std::vector<xmlNode*>& kids, PnHostMetaData& h) {
  if (kids.size() < 9) return;
  auto text = [&](size_t i, const char* name, char* field, size_t size, const char* def) {
    CopyCut(field, size, Is(kids[i], name) ? Text(kids[i]) : std::string(def));
  };
  auto number = [&](size_t i, const char* name, int32_t def) {
    return static_cast<int32_t>(NumberAt(kids[i], name).value_or(def));
  };
  text(0, "OrgTC", h.originTimeCode, sizeof h.originTimeCode, kZeroTC);
  h.originTimeCodeScale = number(1, "OrgTCScale", kDefaultTCScale);
  h.originTimeCodeRate = number(2, "OrgTCRate", kDefaultTCRate);
  text(3, "OrgReelName", h.originReelName, sizeof h.originReelName, kUntitled);
  text(4, "AltTC", h.alternateTimeCode, sizeof h.alternateTimeCode, kZeroTC);
  h.alternateTimeCodeScale = number(5, "AltTCScale", kDefaultTCScale);
  h.alternateTimeCodeRate = number(6, "AltTCRate", kDefaultTCRate);
  text(7, "AltReelName", h.alternateReelName, sizeof h.alternateReelName, kUntitled);
  text(8, "Comment", h.comment, sizeof h.comment, kNone);
  if (kids.size() > 9) h.dataType = number(9, "DataType", 1);
}

// Walks the root's children strictly by position. A child that is not the
// expected element gives its field the default and uses up its place; the
// document ending early leaves the rest at their defaults.
bool ReadBody(xmlNode* root, std::string& masterClip, PnQORFileData& d, PnFileMetaData& m) {
  const auto e = Elements(root);
  auto at = [&](size_t i) -> xmlNode* { return i < e.size() ? e[i] : nullptr; };

  size_t p = Is(at(0), "MasterClip") ? 0 : 1;
  if (!Is(at(p), "MasterClip")) return false;
  masterClip = Text(e[p]);
  if (masterClip.empty()) return false;

  if (!at(++p)) return true;
  d.parNum = static_cast<int32_t>(NumberAt(e[p], "PARNum").value_or(1));
  if (!at(++p)) {
    d.parNum = 1;  // a ratio needs both its terms
    return true;
  }
  d.parDen = static_cast<int32_t>(NumberAt(e[p], "PARDen").value_or(1));

  if (!at(++p)) return true;
  if (const auto scale = NumberAt(e[p], "TimeScale")) {
    const auto rate = NumberAt(at(p + 1), "TimeRate");
    if (rate) {
      auto s = static_cast<int32_t>(*scale), r = static_cast<int32_t>(*rate);
      PnQORNormaliseTimeBase(s, r);
      if (IsSideCarPair(s, r)) {
        d.timeScale = s;
        d.timeRate = r;
      }
    }
    ++p;
  }

  if (!at(++p)) return true;
  const auto field = NumberAt(e[p], "FieldType", 0, 2);
  d.fieldType = field ? static_cast<int32_t>(*field) : -1;

  if (!at(++p)) return true;
  m.flags = Word(e[p], "FileDataFlags").value_or(0);

  auto cutShort = [&] {
    DefaultFromFlagsOn(m);
    return true;
  };
  if (!at(++p)) return cutShort();
  if (!Is(e[p], "TimeCode") || !ReadTimeCode(e[p], m)) DefaultTimeCode(m);

  if (!at(++p)) return cutShort();  // KeyKode: its place only
  if (!at(++p)) return cutShort();
  if (Is(e[p], "LogInfo")) {
    const auto kids = Elements(e[p]);
    if (kids.size() < 2) return cutShort();
    ReadLogInfo(kids, m);
  }

  if (Is(at(++p), "PPro2MetaData")) ReadHostData(Elements(e[p]), m.hostMetaData);
  return true;
}

void SetReadDefaults(PnQORFileData& d, PnFileMetaData& m) {
  std::memset(&m, 0, sizeof m);
  PnSetFileMetaDataHeader(&m);
  CopyCut(m.project, kNone);
  CopyCut(m.description, kNone);
  CopyCut(m.scene, kOne);
  CopyCut(m.shot, kOne);
  CopyCut(m.take, kOne);
  DefaultFromFlagsOn(m);
  d.parNum = 1;
  d.parDen = 1;
  d.timeScale = -1;
  d.timeRate = -1;
  d.fieldType = -1;
}

void IgnoreError(void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

}  // namespace

void PnQORNormaliseTimeBase(int32_t& timeScale, int32_t& timeRate) {
  for (const auto& m : kPairMaps) {
    if (m.fromScale == timeScale && m.fromRate == timeRate) {
      timeScale = m.toScale;
      timeRate = m.toRate;
      return;
    }
  }
}

PnErr QORXmlwriterMemory(const std::string& masterClip, const PnQORFileData& data,
                         const PnFileMetaData& meta, std::string& document) {
  document.clear();
  if (!IsXmlText(masterClip)) return kPnErrFailure;
  xmlBufferPtr buffer = xmlBufferCreate();
  if (!buffer) return kPnErrFailure;
  xmlTextWriterPtr w = xmlNewTextWriterMemory(buffer, 0);
  if (!w) {
    xmlBufferFree(buffer);
    return kPnErrFailure;
  }
  Writer writer(w);
  writer.Check(xmlTextWriterStartDocument(w, "1.0", "UTF-8", nullptr));
  WriteBody(writer, masterClip, data, meta);
  writer.Check(xmlTextWriterEndDocument(w));
  xmlFreeTextWriter(w);  // flushes into the buffer
  if (writer.ok())
    document.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                    xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  return writer.ok() ? kPnErrSuccess : kPnErrFailure;
}

PnErr QORXmlreaderMemory(const char* buffer, int length, std::string& masterClip,
                         PnQORFileData& data, PnFileMetaData& meta) {
  masterClip.clear();
  SetReadDefaults(data, meta);
  if (!buffer || length <= 0 || length > kPnQORMaxSideCarBytes) return kPnErrFailure;
  // No entity substitution, no DTD loading or defaulting, no network: a
  // side-car cannot make the reader fetch or expand anything.
  constexpr int kOptions =
      XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlTextReaderPtr reader = xmlReaderForMemory(buffer, length, nullptr, "UTF-8", kOptions);
  if (!reader) return kPnErrFailure;
  xmlTextReaderSetErrorHandler(reader, IgnoreError, nullptr);
  bool ok = false;
  int rc;
  while ((rc = xmlTextReaderRead(reader)) == 1) {
    if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) continue;
    // The root: take it whole and walk its children. Its name is not
    // checked.
    if (xmlNode* root = xmlTextReaderExpand(reader)) ok = ReadBody(root, masterClip, data, meta);
    break;
  }
  xmlFreeTextReader(reader);
  if (!ok) {
    masterClip.clear();
    SetReadDefaults(data, meta);
    return kPnErrFailure;
  }
  return kPnErrSuccess;
}
