// Field objects of a TTzDbf: typed access to one field of the current record.
//
// Values live in the dataset's record-set buffer, which has the layout of
// the engine's field buffer (recordcodec.h); assigning a value writes both
// buffers, and the table file is written when the record is posted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbf/table.h"

namespace mw::dataset {

class TTzDbf;

class TTzField {
 public:
  TTzField(TTzDbf* owner, const dbf::FieldDef& def, int field_no);
  virtual ~TTzField() = default;
  TTzField(const TTzField&) = delete;
  TTzField& operator=(const TTzField&) = delete;

  const std::string& FieldName() const { return def_.name; }
  char DataType() const { return def_.type; }
  int Size() const { return def_.length; }
  int Decimals() const { return def_.decimals; }
  int FieldNo() const { return field_no_; }
  const dbf::FieldDef& Def() const { return def_; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool on) { read_only_ = on; }

  virtual bool IsNull() const { return false; }
  virtual std::string AsString() const = 0;
  virtual void SetAsString(const std::string& text) = 0;
  virtual double AsFloat() const;
  virtual void SetAsFloat(double value);
  virtual int32_t AsInteger() const;
  virtual void SetAsInteger(int32_t value);
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool value);
  // Days since 30 December 1899; 0 for a null date.
  virtual double AsDateTime() const;
  virtual void SetAsDateTime(double value);
  virtual void Clear();
  // AsString() == value, without making the string where it can: a filter
  // compares one field of every record it passes.
  virtual bool TextEquals(std::string_view value) const;

 protected:
  const uint8_t* Get() const;  // this field's bytes in the active buffer
  // Checks the state, runs fn on this field's bytes of both buffers, and
  // tells the data links that the field changed.
  template <typename Fn>
  void Put(Fn fn);
  TTzDbf* owner_;

 private:
  void CheckWritable() const;
  void Changed();
  dbf::FieldDef def_;
  int field_no_;
  bool read_only_ = false;
};

class TTzStringField : public TTzField {
 public:
  using TTzField::TTzField;
  std::string AsString() const override;
  void SetAsString(const std::string& text) override;
  bool IsNull() const override;
  bool TextEquals(std::string_view value) const override;
  double AsFloat() const override;
  int32_t AsInteger() const override;
};

class TTzFloatField : public TTzField {
 public:
  using TTzField::TTzField;
  std::string AsString() const override;
  void SetAsString(const std::string& text) override;
  // Nothing entered: the file holds blanks (read as 0 by AsFloat).
  bool IsNull() const override;
  void Clear() override;  // blank again; so is SetAsString("")
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  int32_t AsInteger() const override;
  void SetAsInteger(int32_t value) override { SetAsFloat(value); }
};

class TTzIntegerField : public TTzField {
 public:
  using TTzField::TTzField;
  bool IsNull() const override;  // as TTzFloatField::IsNull
  void Clear() override;
  std::string AsString() const override;
  void SetAsString(const std::string& text) override;
  double AsFloat() const override;  // the whole value, also beyond an int32
  void SetAsFloat(double value) override;
  int32_t AsInteger() const override;
  void SetAsInteger(int32_t value) override;
};

class TTzDateField : public TTzField {
 public:
  using TTzField::TTzField;
  bool IsNull() const override;
  std::string AsString() const override;
  void SetAsString(const std::string& text) override;
  double AsDateTime() const override;
  void SetAsDateTime(double value) override;
  // The engine's date text (the field buffer's form).
  std::string DateText() const;
};

class TTzBooleanField : public TTzField {
 public:
  using TTzField::TTzField;
  std::string AsString() const override;
  void SetAsString(const std::string& text) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
};

class TTzMemoField : public TTzField {
 public:
  using TTzField::TTzField;
  bool IsNull() const override;
  std::string AsString() const override;
  void SetAsString(const std::string& text) override;
  int32_t BlockNumber() const;
};

// Text for a table that keeps it in the code page cp (437: the typographic
// look-alikes become their plain forms); a character that would come back
// as another one raises EDatasetError naming it and the field.
std::string StorableText(const std::string& field_name, const std::string& text, platform::CodePage cp);

// Conversion errors of field text ("'%s' is not a valid ... value").
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace mw::dataset
