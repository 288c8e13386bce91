#include "dataset/tzfield.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dataset/tzdbf.h"
#include "dbf/datetext.h"
#include "dbf/engine.h"
#include "dbf/memo.h"
#include "dbf/recordcodec.h"
#include "platform/codepage.h"
#include "platform/trim.h"

namespace mw::dataset {
namespace {

std::string Trim(const std::string& s) { return platform::Trim(s, " "); }

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

char DecimalPoint() { return dbf::CurrentDateSettings().decimal_point; }

// The platform's lenient reading of a date typed without leading zeros
// ("2/9/2024"): three numbers in the order of the picture.
bool ParseLooseDate(const std::string& text, std::string* normalized) {
  const std::string picture = dbf::DatePicture();
  const char sep = dbf::DateSeparator();
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int n = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (n > 2 || digits[n] >= 4) return false;
      parts[n] = parts[n] * 10 + (c - '0');
      ++digits[n];
    } else if (c == sep || c == '/' || c == '-' || c == '.') {
      if (++n > 2) return false;
    } else {
      return false;
    }
  }
  if (n != 2 || digits[0] == 0 || digits[1] == 0 || digits[2] == 0) return false;
  int day = 0, month = 0, year = 0, slot = 0, year_digits = 0;
  for (char c : picture) {  // the order of the letters d, M, y
    if (slot > 2) break;
    if (c == 'd' && day == 0) {
      day = parts[slot], ++slot;
    } else if (c == 'M' && month == 0) {
      month = parts[slot], ++slot;
    } else if ((c == 'y' || c == 'Y') && year_digits == 0) {
      year = parts[slot], year_digits = digits[slot], ++slot;
    }
  }
  if (year_digits <= 2) {
    int pivot = dbf::CurrentDateSettings().pivot;
    year += (year >= pivot % 100) ? pivot / 100 * 100 : pivot / 100 * 100 + 100;
  }
  char stored[16];
  std::snprintf(stored, sizeof stored, "%04d%02d%02d", year % 10000, month % 100, day % 100);
  std::string text_form = dbf::DateFromStored(stored);
  return dbf::ValidateDate(text_form, normalized) && dbf::DateToStored(*normalized) == stored;
}

// Parses the whole text as a number written with the regional decimal point.
bool ParseDecimal(const std::string& text, double* out) {
  std::string t = Trim(text);
  char point = DecimalPoint();
  for (char& c : t) {
    if (c == point) c = '.';
  }
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  if (t.empty()) return false;
  auto res = std::from_chars(t.data(), t.data() + t.size(), *out);
  return res.ec == std::errc() && res.ptr == t.data() + t.size() && std::isfinite(*out);
}

}  // namespace

std::string StorableText(const std::string& field_name, const std::string& text, platform::CodePage cp) {
  std::string plain = platform::StorableForm(text, cp);
  const size_t bad = platform::FindNotStorable(plain, cp);
  if (bad != std::string::npos) {
    throw EDatasetError(0, "Field '" + field_name + "' cannot store the character " +
                               platform::DescribeAnsiChar(plain[bad]) + ": the table's code page (" +
                               platform::CodePageName(cp) + ") has no place for it");
  }
  return plain;
}

TTzField::TTzField(TTzDbf* owner, const dbf::FieldDef& def, int field_no)
    : owner_(owner), def_(def), field_no_(field_no) {}

const uint8_t* TTzField::Get() const {
  owner_->ReadyForFilter(field_no_);
  return owner_->ActiveBuffer();
}

void TTzField::CheckWritable() const {
  if (read_only_) throw EDatasetError(0, "Field '" + def_.name + "' cannot be modified");
  owner_->CheckEditable(*this);
}

void TTzField::Changed() { owner_->FieldChanged(this); }

template <typename Fn>
void TTzField::Put(Fn fn) {
  CheckWritable();
  owner_->ReadyForFilter(field_no_);  // a write into the record under test must not be overwritten
  fn(owner_->RecordBuffer());
  if (uint8_t* engine = owner_->EngineBuffer()) {
    std::memcpy(engine + def_.buf_offset, owner_->RecordBuffer() + def_.buf_offset, def_.buf_size);
  }
  Changed();
}

double TTzField::AsFloat() const { throw EConvertError("Invalid variant type conversion: " + def_.name); }
void TTzField::SetAsFloat(double) { throw EConvertError("Invalid variant type conversion: " + def_.name); }
int32_t TTzField::AsInteger() const { return static_cast<int32_t>(AsFloat()); }
void TTzField::SetAsInteger(int32_t value) { SetAsFloat(value); }
bool TTzField::AsBoolean() const { throw EConvertError("Invalid variant type conversion: " + def_.name); }
void TTzField::SetAsBoolean(bool) { throw EConvertError("Invalid variant type conversion: " + def_.name); }
double TTzField::AsDateTime() const { throw EConvertError("Invalid variant type conversion: " + def_.name); }
void TTzField::SetAsDateTime(double) { throw EConvertError("Invalid variant type conversion: " + def_.name); }
void TTzField::Clear() { SetAsString(""); }

// --- character ---------------------------------------------------------------

namespace {

// Trailing blanks are not part of a value: they are passed eight at a time,
// as a wide field is mostly padding.
size_t WithoutTrailingBlanks(const char* text, size_t n) {
  constexpr uint64_t kEightBlanks = 0x2020202020202020ULL;
  for (uint64_t w; n >= 8 && (std::memcpy(&w, text + n - 8, 8), w == kEightBlanks);) n -= 8;
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

// Nor are control characters at the end.
size_t WithoutTrailingControls(const char* text, size_t n) {
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
  return n;
}

}  // namespace

std::string TTzStringField::AsString() const {
  // The text as GetFieldText gives it, cut before it is copied: a short
  // value in a wide field then needs no allocation (filters read one per
  // record).  assign, not the constructor: g++ expands the constructor's
  // copy inline into a slow string move.
  std::string s;
  const dbf::FieldDef& f = Def();
  bool translate = false;
  if (const char* stored = owner_->StoredForFilter(FieldNo(), &translate)) {
    // A filter's field straight from the record's bytes: only what is left
    // after the padding is copied, translated on the way (a blank is a
    // blank in either code page).
    const size_t n = WithoutTrailingBlanks(stored, f.length);
    s.resize(n);
    if (translate) {
      const auto& map = platform::OemToAnsiTable();
      for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(map[static_cast<unsigned char>(stored[i])]);
    } else {
      std::memcpy(s.data(), stored, n);
    }
    s.resize(WithoutTrailingControls(s.data(), n));
    return s;
  }
  const uint8_t* p = Get() + f.buf_offset;
  const char* text = reinterpret_cast<const char*>(p + 1);
  const size_t n = std::min<size_t>(p[0], f.type == 'D' ? 10 : f.length);
  s.assign(text, WithoutTrailingControls(text, WithoutTrailingBlanks(text, n)));
  return s;
}

bool TTzStringField::TextEquals(std::string_view value) const {
  bool translate = false;
  const char* stored = owner_->StoredForFilter(FieldNo(), &translate);
  if (stored == nullptr) return AsString() == value;
  // Compared where the record's bytes lie, translated byte by byte, from
  // the front: most records differ in their first characters, and their
  // padding is then never read.  A text never ends in a blank or control
  // character.
  const size_t length = Def().length;
  const size_t v = value.size();
  if (v > length || (v > 0 && static_cast<unsigned char>(value.back()) <= ' ')) return false;
  const auto& map = platform::OemToAnsiTable();
  const auto shown = [&](size_t i) {
    const auto c = static_cast<unsigned char>(stored[i]);
    return translate ? map[c] : c;
  };
  for (size_t i = 0; i < v; ++i) {
    if (shown(i) != static_cast<unsigned char>(value[i])) return false;
  }
  // What follows may only be padding and control characters the text drops.
  size_t i = v;
  constexpr uint64_t kEightBlanks = 0x2020202020202020ULL;
  for (uint64_t w; i + 8 <= length && (std::memcpy(&w, stored + i, 8), w == kEightBlanks);) i += 8;
  for (; i < length; ++i) {
    if (shown(i) > ' ') return false;
  }
  return true;
}

void TTzStringField::SetAsString(const std::string& text) {
  Put([&](uint8_t* buf) { dbf::SetFieldText(Def(), buf, text); });
}

bool TTzStringField::IsNull() const { return AsString().empty(); }

bool TTzField::TextEquals(std::string_view value) const { return AsString() == value; }

double TTzStringField::AsFloat() const {
  double v = 0;
  if (!ParseDecimal(AsString(), &v)) throw EConvertError("'" + AsString() + "' is not a valid floating point value");
  return v;
}

int32_t TTzStringField::AsInteger() const { return static_cast<int32_t>(AsFloat()); }

// --- numbers -------------------------------------------------------------------

std::string TTzFloatField::AsString() const {
  if (IsNull()) return {};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", dbf::GetFieldNumber(Def(), Get()));
  std::string s = buf;
  for (char& c : s) {
    if (c == '.') c = DecimalPoint();
  }
  return s;
}

void TTzFloatField::SetAsString(const std::string& text) {
  if (Trim(text).empty()) return Clear();
  double v = 0;
  if (!ParseDecimal(text, &v)) throw EConvertError("'" + text + "' is not a valid floating point value");
  SetAsFloat(v);
}

bool TTzFloatField::IsNull() const { return dbf::IsFieldBlank(Def(), Get()); }
void TTzFloatField::Clear() {
  Put([&](uint8_t* buf) { dbf::SetFieldBlank(Def(), buf); });
}
double TTzFloatField::AsFloat() const { return dbf::GetFieldNumber(Def(), Get()); }
void TTzFloatField::SetAsFloat(double value) {
  Put([&](uint8_t* buf) { dbf::SetFieldNumber(Def(), buf, value); });
}
int32_t TTzFloatField::AsInteger() const { return static_cast<int32_t>(std::lround(AsFloat())); }

bool TTzIntegerField::IsNull() const { return dbf::IsFieldBlank(Def(), Get()); }
void TTzIntegerField::Clear() {
  Put([&](uint8_t* buf) { dbf::SetFieldBlank(Def(), buf); });
}
std::string TTzIntegerField::AsString() const {
  if (IsNull()) return {};
  if (!dbf::NumberHasDouble(Def())) return std::to_string(AsInteger());
  // A wide field may hold more than an int32 does.
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", AsFloat());
  return text;
}
double TTzIntegerField::AsFloat() const { return dbf::GetFieldNumber(Def(), Get()); }

void TTzIntegerField::SetAsString(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty()) return Clear();
  if (t[0] == '+') t.erase(0, 1);
  int32_t v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) {
    throw EConvertError("'" + text + "' is not a valid integer value");
  }
  SetAsInteger(v);
}

void TTzIntegerField::SetAsFloat(double value) {
  // Rounded here, kept whole by the field: a value beyond an int32 reaches
  // a wide field as it is, and a narrow one refuses it when posted.
  Put([&](uint8_t* buf) { dbf::SetFieldNumber(Def(), buf, std::round(value)); });
}
int32_t TTzIntegerField::AsInteger() const { return dbf::GetFieldInt(Def(), Get()); }
void TTzIntegerField::SetAsInteger(int32_t value) {
  Put([&](uint8_t* buf) { dbf::SetFieldInt(Def(), buf, value); });
}

// --- dates ---------------------------------------------------------------------

std::string TTzDateField::DateText() const { return dbf::GetFieldText(Def(), Get()); }

bool TTzDateField::IsNull() const { return dbf::DateToValue(DateText()) == 0; }

std::string TTzDateField::AsString() const {
  if (IsNull()) return {};
  std::string normalized;
  return dbf::ValidateDate(DateText(), &normalized) ? normalized : std::string();
}

double TTzDateField::AsDateTime() const { return dbf::DateToValue(DateText()); }

void TTzDateField::SetAsDateTime(double value) {
  std::string text = value == 0 ? dbf::BlankPicture() : dbf::DateFromValue(static_cast<int32_t>(std::floor(value)));
  std::string normalized;
  if (!dbf::ValidateDate(text, &normalized)) {
    ShowDatasetMessage("        Invalid date       ");
    normalized = dbf::BlankPicture();
  }
  Put([&](uint8_t* buf) { dbf::SetFieldText(Def(), buf, normalized); });
}

void TTzDateField::SetAsString(const std::string& text) {
  std::string t = Trim(text);
  std::string normalized;
  if (t.empty() || dbf::IsBlankDateText(t)) {
    normalized = dbf::BlankPicture();
  } else if (!dbf::ValidateDate(t, &normalized) && !ParseLooseDate(t, &normalized)) {
    throw EConvertError("'" + text + "' is not a valid date");
  }
  Put([&](uint8_t* buf) { dbf::SetFieldText(Def(), buf, normalized); });
}

// --- logicals ------------------------------------------------------------------

std::string TTzBooleanField::AsString() const { return AsBoolean() ? "True" : "False"; }
bool TTzBooleanField::AsBoolean() const { return dbf::GetFieldLogical(Def(), Get()); }
void TTzBooleanField::SetAsBoolean(bool value) {
  Put([&](uint8_t* buf) { dbf::SetFieldLogical(Def(), buf, value); });
}

void TTzBooleanField::SetAsString(const std::string& text) {
  std::string t = Lower(Trim(text));
  if (t == "true" || t == "t" || t == "yes" || t == "y" || t == "1") return SetAsBoolean(true);
  if (t.empty() || t == "false" || t == "f" || t == "no" || t == "n" || t == "0") return SetAsBoolean(false);
  throw EConvertError("'" + text + "' is not a valid boolean value");
}

// --- memos ---------------------------------------------------------------------

int32_t TTzMemoField::BlockNumber() const { return dbf::GetFieldInt(Def(), Get()); }
bool TTzMemoField::IsNull() const { return BlockNumber() == 0; }

std::string TTzMemoField::AsString() const {
  if (BlockNumber() == 0 || !owner_->SelectArea("GetMemo")) return {};
  // The engine reads the block the dataset's record names.
  std::memcpy(owner_->EngineBuffer() + Def().buf_offset, Get() + Def().buf_offset, Def().buf_size);
  return dbf::ReadMemo(FieldNo());
}

void TTzMemoField::SetAsString(const std::string& text) {
  owner_->CheckEditable(*this);
  if (ReadOnly()) throw EDatasetError(0, "Field '" + FieldName() + "' cannot be modified");
  if (!owner_->SelectArea("SetMemo")) return;
  const bool oem = owner_->TableLanguage == TTableLanguage::tlOem && dbf::MemoIsText(text);
  const std::string stored = oem ? StorableText(FieldName(), text, owner_->TextCodePage()) : text;
  std::memcpy(owner_->EngineBuffer() + Def().buf_offset, owner_->RecordBuffer() + Def().buf_offset, Def().buf_size);
  if (!dbf::WriteMemo(FieldNo(), stored)) return;
  // The new block number is in the engine's field buffer; keep it.
  std::memcpy(owner_->RecordBuffer() + Def().buf_offset, owner_->EngineBuffer() + Def().buf_offset, Def().buf_size);
  owner_->FieldChanged(this);
}

}  // namespace mw::dataset
