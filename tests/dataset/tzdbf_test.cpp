// The dataset component: creation from DbfFields, navigation over visible
// records, editing with locked writes, filters, Locate, memos, and two
// datasets (or two processes) on one table.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "dataset/tzdbf.h"
#include "dbf/engine_fixture.h"

namespace mw::testing {
namespace {

using dataset::TTzDbf;

class TzDbfTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dataset::SetMessageSink([this](const std::string& m) { messages_.push_back(m); });
  }

  // A dataset on the expenses-like table of this test.
  std::unique_ptr<TTzDbf> Make(const std::string& name = "T_Items") {
    auto ds = std::make_unique<TTzDbf>(name);
    ds->DbfFields = {"matter, C, 50, 0", "expense, C, 20, 0", "amt, N, 12, 2", "qty, N, 4, 0",
                     "paid, D, 8, 0", "ok, L, 1, 0", "note, M, 10, 0"};
    ds->SetDbfFileName(Path("items"));
    ds->SetHideDeletedRecs(true);
    return ds;
  }

  static void Add(TTzDbf& ds, const std::string& matter, const std::string& expense, double amt = 0) {
    ds.Insert();
    ds.FieldByName("matter")->SetAsString(matter);
    ds.FieldByName("expense")->SetAsString(expense);
    ds.FieldByName("amt")->SetAsFloat(amt);
    ds.Post();
  }

  static std::string Names(TTzDbf& ds) {
    std::string out;
    for (ds.First(); !ds.Eof(); ds.Next()) out += ds.FieldByName("expense")->AsString() + ";";
    return out;
  }

  std::vector<std::string> messages_;
};

TEST_F(TzDbfTest, OpeningCreatesTheTableAndStandsOnNothing) {
  auto ds = Make();
  ds->Open();
  EXPECT_TRUE(ds->Eof());
  EXPECT_TRUE(ds->Bof());
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_EQ(ds->RecordCount(), 0u);
  EXPECT_EQ(ReadBytes(Path("items.dbf"))[0], '\x8B');
  EXPECT_EQ(ds->FieldCount(), 7);
  EXPECT_EQ(ds->FieldByName("PaId")->DataType(), 'D');
  EXPECT_TRUE(messages_.empty());
  ds->Close();

  TTzDbf plain("Plain");
  plain.DbfFields = {"name, C, 10, 0"};
  plain.SetDbfFileName(Path("plain"));
  plain.Open();
  EXPECT_EQ(ReadBytes(Path("plain.dbf"))[0], '\x03');
}

TEST_F(TzDbfTest, FieldLinesAreCorrectedWithAMessage) {
  TTzDbf ds("T_Fix");
  ds.DbfFields = {"datemarrie, D, 10, 0", "big, N, 25, 2", "long, C, 255, 0", "skipme, X, 1, 0",
                  "odd, Q, 5, 0", "amount, N, $1,000, 0"};
  ds.SetDbfFileName(Path("fix.dbf"));
  // "amount, N, $1,000, 0" has four commas: the whole list is refused.
  EXPECT_THROW(ds.Open(), dbf::EVelmorError);
  EXPECT_FALSE(platform::PosixEnv()->FileExists(Path("fix.dbf")));
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back(), "Could not create \"" + Path("fix.dbf") + "\"");

  messages_.clear();
  ds.DbfFields.pop_back();
  ds.Open();
  EXPECT_EQ(messages_, (std::vector<std::string>{
                           "Invalid field definition for T_Fix: big,N,25,2. Will use corrected definition: big,N,20,2",
                           "Invalid field definition for T_Fix: long,C,255,0. Will use corrected definition: long,C,254,0",
                           "Invalid field definition for T_Fix: odd,Q,5,0. Will use corrected definition: odd,C,5,0"}));
  const dbf::Table* t = dbf::TableIn(ds.WorkArea());
  ASSERT_EQ(t->fields.size(), 4u);
  EXPECT_EQ(t->fields[0].length, 8);
  EXPECT_EQ(t->fields[1].length, 20);
  EXPECT_EQ(t->fields[2].length, 254);
  EXPECT_EQ(t->fields[3].type, 'C');
}

TEST_F(TzDbfTest, MissingFileNameAndClosedDataset) {
  TTzDbf ds("Nameless");
  try {
    ds.Open();
    ADD_FAILURE();
  } catch (const dataset::EDatasetError& e) {
    EXPECT_EQ(e.code(), 1404);
    EXPECT_STREQ(e.what(), "Missing DbfFilename property");
  }
  try {
    ds.First();
    ADD_FAILURE();
  } catch (const dbf::EVelmorError& e) {
    EXPECT_EQ(e.code(), 1103);
    EXPECT_NE(std::string(e.what()).find("Database is not open [Nameless.First]"), std::string::npos);
  }
}

TEST_F(TzDbfTest, FieldValuesAndConversions) {
  auto ds = Make();
  ds->Open();
  ds->Insert();
  ds->FieldByName("matter")->SetAsString("  Smith  ");
  ds->FieldByName("amt")->SetAsString("1234.5");
  ds->FieldByName("qty")->SetAsString("7");
  ds->FieldByName("paid")->SetAsString("2/29/2024");
  ds->FieldByName("ok")->SetAsBoolean(true);
  EXPECT_THROW(ds->FieldByName("amt")->SetAsString("12x"), dataset::EConvertError);
  EXPECT_THROW(ds->FieldByName("paid")->SetAsString("02/30/2024"), dataset::EConvertError);
  ds->Post();
  EXPECT_EQ(ds->FieldByName("matter")->AsString(), "  Smith");  // leading blanks count
  EXPECT_EQ(ds->FieldByName("amt")->AsString(), "1234.5");
  EXPECT_EQ(ds->FieldByName("qty")->AsInteger(), 7);
  EXPECT_EQ(ds->FieldByName("paid")->AsString(), "02/29/2024");
  EXPECT_EQ(ds->FieldByName("paid")->AsDateTime(), 45351);
  EXPECT_EQ(ds->FieldByName("ok")->AsString(), "True");
  EXPECT_TRUE(ds->FieldByName("note")->IsNull());
  try {
    ds->FieldByName("amt")->SetAsFloat(1);
    ADD_FAILURE();
  } catch (const dataset::EDatasetError& e) {
    EXPECT_STREQ(e.what(), "Dataset not in edit or insert mode");
  }
  ds->Edit();
  ds->FieldByName("paid")->SetAsString("  /  /    ");
  ds->Post();
  EXPECT_TRUE(ds->FieldByName("paid")->IsNull());
  EXPECT_EQ(ds->FieldByName("paid")->AsString(), "");
}

TEST_F(TzDbfTest, CountsFiltersAndDeletedRecords) {
  auto ds = Make();
  ds->Open();
  Add(*ds, "Smith", "rent", 100);
  Add(*ds, "Jones", "rent", 200);
  Add(*ds, "Smith", "food", 50);
  Add(*ds, "smith", "fuel", 5);
  ds->SetFilterToCB([](TTzDbf& d) { return d.FieldByName("matter")->AsString() == "Smith"; });
  EXPECT_EQ(Names(*ds), "rent;food;");
  EXPECT_EQ(ds->RecordCount(), 4u);
  EXPECT_EQ(ds->GetFilteredCount(), 2u);
  ds->First();
  ds->Delete();  // the next visible record becomes current
  EXPECT_EQ(ds->FieldByName("expense")->AsString(), "food");
  EXPECT_EQ(ds->GetFilteredCount(), 1u);
  EXPECT_EQ(ds->RecordCount(), 4u);
  ds->Delete();  // nothing follows, nothing precedes
  EXPECT_TRUE(ds->IsEmpty());
  ds->SetFilterToCB([](TTzDbf&) { return false; });
  ds->First();
  EXPECT_TRUE(ds->Eof());
  EXPECT_TRUE(ds->IsEmpty());
  ds->SetFilterToCB(nullptr);
  EXPECT_EQ(Names(*ds), "rent;fuel;");
}

// A filter is tested with only the fields it reads decoded: each record the
// view shows must still show every field, text in ANSI, as the unfiltered
// view shows it, and a count must agree with the walk.
TEST_F(TzDbfTest, AFilteredViewShowsEveryFieldOfItsRecords) {
  auto ds = Make();
  ds->Open();
  for (int n = 1; n <= 300; ++n) {
    ds->Insert();
    ds->FieldByName("matter")->SetAsString(n % 4 == 0 ? "Smith" : "Jones");
    ds->FieldByName("expense")->SetAsString(n % 3 == 0 ? "caf\xE9 \xA7" + std::to_string(n) : "rent");
    ds->FieldByName("amt")->SetAsFloat(n * 2.5);
    ds->FieldByName("qty")->SetAsInteger(n % 50);
    ds->FieldByName("paid")->SetAsString("03/0" + std::to_string(1 + n % 9) + "/2024");
    ds->FieldByName("ok")->SetAsBoolean(n % 5 == 0);
    if (n % 10 == 0) ds->FieldByName("note")->SetAsString("memo " + std::to_string(n));
    ds->Post();
    if (n % 13 == 0) ds->Delete();
  }
  auto row = [](TTzDbf& d) {
    std::string out;
    for (const char* f : {"matter", "expense", "amt", "qty", "paid", "ok", "note"}) out += d.FieldByName(f)->AsString() + "|";
    return out;
  };
  struct Case {
    const char* what;
    std::function<bool(TTzDbf&)> filter;
  };
  const Case kCases[] = {
      {"text", [](TTzDbf& d) { return d.FieldByName("matter")->AsString() == "Smith"; }},
      {"translated text", [](TTzDbf& d) { return d.FieldByName("expense")->AsString().find('\xA7') != std::string::npos; }},
      {"number", [](TTzDbf& d) { return d.FieldByName("amt")->AsFloat() > 600; }},
      {"logical, then a date", [](TTzDbf& d) {
         return d.FieldByName("ok")->AsBoolean() || d.FieldByName("paid")->AsString() == "03/02/2024";
       }},
      {"memo", [](TTzDbf& d) { return !d.FieldByName("note")->IsNull(); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ds->SetFilterToCB(nullptr);
    std::vector<std::string> expected;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      if (c.filter(*ds)) expected.push_back(row(*ds));
    }
    ASSERT_FALSE(expected.empty());
    ds->SetFilterToCB(c.filter);
    std::vector<std::string> shown, shown_back;
    for (ds->First(); !ds->Eof(); ds->Next()) shown.push_back(row(*ds));
    EXPECT_EQ(shown, expected);
    for (ds->Last(); !ds->Bof(); ds->Prior()) shown_back.insert(shown_back.begin(), row(*ds));
    EXPECT_EQ(shown_back, expected);
    ds->Last();
    uint32_t position = 0;
    EXPECT_EQ(ds->GetFilteredCount(&position), expected.size());
    EXPECT_EQ(position, expected.size());
    EXPECT_EQ(row(*ds), expected.back());
  }
}

// Values read without their trailing blanks and control characters, the
// blanks that pad the field passed eight at a time.
TEST_F(TzDbfTest, TextValuesLoseOnlyTheirTrailingBlanks) {
  auto ds = Make();
  ds->Open();
  const char* kValues[] = {"Smith", "a        b", "12345678", "1234567890123456789", "12345678901234567890",
                           "        x", "x       ", ""};
  for (const char* v : kValues) {
    SCOPED_TRACE(v);
    ds->Insert();
    ds->FieldByName("expense")->SetAsString(v);
    ds->Post();
    std::string want = v;
    while (!want.empty() && want.back() == ' ') want.pop_back();
    EXPECT_EQ(ds->FieldByName("expense")->AsString(), want);
    ds->SetFilterToCB([&want](TTzDbf& d) { return d.FieldByName("expense")->AsString() == want; });
    EXPECT_GE(ds->GetFilteredCount(), 1u);
    ds->SetFilterToCB(nullptr);
  }
}

// A filter's comparison of a field with a value, made on the record's bytes
// as stored, gives what comparing the field's text gives: with and without
// code-page translation, with control characters and bytes other programs
// write, outside a filter and inside one.
TEST_F(TzDbfTest, TextEqualsAgreesWithTheFieldsText) {
  const std::string kStored[] = {
      "Smith",          "Smith\x01",        "Smith\x14",  "Caf\x82",      "",
      "\x01\x02",       "Smith  x",         "Smith\t",    "smith",        std::string(50, 'A'),
      "Caf\xE9",        std::string(49, 'B') + "\x01",
  };
  const std::string kValues[] = {"Smith",      "Smith\xB6", "Smith\x14", "Caf\xE9",           "Caf\x82",
                                 "",           "Smith ",    "Smith  x",  std::string(50, 'A'), std::string(51, 'A'),
                                 "smith",      std::string(49, 'B'), "Smith\x01"};
  for (const auto language : {dataset::TTableLanguage::tlOem, dataset::TTableLanguage::tlAnsi}) {
    SCOPED_TRACE(language == dataset::TTableLanguage::tlOem ? "OEM table" : "ANSI table");
    auto ds = Make();
    ds->TableLanguage = language;
    ds->Open();
    for (size_t i = 0; i < std::size(kStored); ++i) Add(*ds, "P" + std::to_string(100 + i), "x");
    ds->Close();
    // The bytes go in as another program would write them.
    std::string dbf = ReadBytes(Path("items.dbf"));
    for (size_t i = 0; i < std::size(kStored); ++i) {
      const size_t at = dbf.find("P" + std::to_string(100 + i));
      ASSERT_NE(at, std::string::npos);
      std::string field = kStored[i];
      field.resize(50, ' ');
      dbf.replace(at, 50, field);
    }
    WriteBytes(Path("items.dbf"), dbf);
    ds->Open();
    uint32_t matched = 0;
    for (const std::string& value : kValues) {
      SCOPED_TRACE("value \"" + value + "\"");
      uint32_t expected = 0;
      for (ds->First(); !ds->Eof(); ds->Next()) {
        const bool same = ds->FieldByName("matter")->AsString() == value;
        EXPECT_EQ(ds->FieldByName("matter")->TextEquals(value), same) << "record " << ds->RecNo();
        expected += same;
      }
      ds->SetFilterToCB([&value](TTzDbf& d) { return d.FieldByName("matter")->TextEquals(value); });
      EXPECT_EQ(ds->GetFilteredCount(), expected);
      ds->SetFilterToCB([&value](TTzDbf& d) { return d.FieldByName("matter")->AsString() == value; });
      EXPECT_EQ(ds->GetFilteredCount(), expected);
      ds->SetFilterToCB(nullptr);
      matched += expected;
    }
    EXPECT_GE(matched, 6u);  // the cases do meet records
    ds->Close();
    std::filesystem::remove(Path("items.dbf"));
    std::filesystem::remove(Path("items.dbt"));
  }
}

TEST_F(TzDbfTest, DeletingTheLastVisibleRecordMovesBack) {
  auto ds = Make();
  ds->Open();
  for (const char* e : {"a", "b", "c"}) Add(*ds, "M", e);
  ds->Last();
  ds->Delete();
  EXPECT_EQ(ds->FieldByName("expense")->AsString(), "b");
  EXPECT_FALSE(ds->Eof());
}

TEST_F(TzDbfTest, PostingARecordTheFilterRejectsLeavesItForANeighbour) {
  auto ds = Make();
  ds->Open();
  Add(*ds, "Smith", "one");
  Add(*ds, "Smith", "two");
  ds->SetFilterToCB([](TTzDbf& d) { return d.FieldByName("matter")->AsString() == "Smith"; });
  ds->First();
  Add(*ds, "Jones", "three");  // stored, but outside the view
  EXPECT_EQ(ds->RecordCount(), 3u);
  EXPECT_EQ(ds->FieldByName("expense")->AsString(), "two");
  ds->First();
  ds->Edit();
  ds->FieldByName("matter")->SetAsString("Brown");
  ds->Post();
  EXPECT_EQ(ds->FieldByName("expense")->AsString(), "two");
  EXPECT_EQ(ds->GetFilteredCount(), 1u);
}

TEST_F(TzDbfTest, CancelDiscardsAssignedValues) {
  auto ds = Make();
  ds->Open();
  Add(*ds, "Smith", "rent", 10);
  ds->Edit();
  ds->FieldByName("amt")->SetAsFloat(99);
  ds->FieldByName("expense")->SetAsString("changed");
  ds->Cancel();
  EXPECT_EQ(ds->FieldByName("amt")->AsFloat(), 10);
  EXPECT_EQ(ds->FieldByName("expense")->AsString(), "rent");
  ds->Insert();
  ds->FieldByName("expense")->SetAsString("never");
  ds->Cancel();
  EXPECT_EQ(ds->RecordCount(), 1u);
  EXPECT_EQ(ds->FieldByName("expense")->AsString(), "rent");
  ds->Refresh();  // the engine buffer kept nothing of the cancelled edit either
  EXPECT_EQ(ds->FieldByName("amt")->AsFloat(), 10);
}

// A number wider than its field is refused at Post with a message naming
// the field and its limits; nothing is written and the edit stays open.
TEST_F(TzDbfTest, PostRefusesANumberTooWideForItsField) {
  auto ds = Make();
  ds->Open();
  Add(*ds, "Smith", "rent", 10);
  const std::string before = ReadBytes(Path("items.dbf"));
  struct Case {
    const char* field;
    double value;
    const char* message;
  };
  const Case cases[] = {
      {"amt", 1e9, "AMT cannot hold 1000000000.00: the largest value it holds is 999999999.99, the smallest -99999999.99"},
      {"amt", -1e8, "AMT cannot hold -100000000.00: the largest value it holds is 999999999.99"},
      {"amt", 999999999.999, "AMT cannot hold 1000000000.00"},
      {"qty", 10000, "QTY cannot hold 10000: the largest value it holds is 9999, the smallest -999"},
      {"qty", -1000, "QTY cannot hold -1000"},
  };
  for (bool inserting : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.field) + (inserting ? " insert" : " edit"));
      inserting ? ds->Insert() : ds->Edit();
      ds->FieldByName(c.field)->SetAsFloat(c.value);
      try {
        ds->Post();
        ADD_FAILURE() << "posted";
      } catch (const dataset::EDatasetError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      }
      EXPECT_EQ(ds->State(), inserting ? dataset::TDataSetState::dsInsert : dataset::TDataSetState::dsEdit);
      ds->Cancel();
    }
  }
  EXPECT_EQ(ReadBytes(Path("items.dbf")), before);
  // The limits themselves are stored.
  ds->Edit();
  ds->FieldByName("amt")->SetAsFloat(-99999999.99);
  ds->FieldByName("qty")->SetAsInteger(9999);
  ds->Post();
  ds->Refresh();
  EXPECT_EQ(ds->FieldByName("amt")->AsFloat(), -99999999.99);
  EXPECT_EQ(ds->FieldByName("qty")->AsInteger(), 9999);
}

// Text is stored in code page 437 as typed where it has a place there,
// typographic look-alikes as their plain forms, and anything else is
// refused with its name: never a silent '?' or look-alike letter.
TEST_F(TzDbfTest, TextIsStoredAsTypedPlainOrRefused) {
  auto ds = Make();
  ds->Open();
  ds->Insert();
  ds->FieldByName("matter")->SetAsString("DRL \xA7 236 \xB6 3 \xA4");
  ds->FieldByName("expense")->SetAsString("It\x92s \x93x\x94 \x96 \x85");
  ds->FieldByName("note")->SetAsString("\xA7 1\r\n\x91q\x92 \x97 \xB6");
  ds->Post();
  EXPECT_EQ(ds->FieldByName("matter")->AsString(), "DRL \xA7 236 \xB6 3 \xA4");
  EXPECT_EQ(ds->FieldByName("expense")->AsString(), "It's \"x\" - ...");
  EXPECT_EQ(ds->FieldByName("note")->AsString(), "\xA7 1\r\n'q' - \xB6");
  const std::string dbf = ReadBytes(Path("items.dbf"));
  EXPECT_NE(dbf.find("DRL \x15 236 \x14 3 \x0F"), std::string::npos);
  EXPECT_NE(ReadBytes(Path("items.dbt")).find("\x15 1\r\n'q' - \x14"), std::string::npos);
  ds->Close();
  ds->Open();
  EXPECT_EQ(ds->FieldByName("matter")->AsString(), "DRL \xA7 236 \xB6 3 \xA4");
  EXPECT_EQ(ds->FieldByName("note")->AsString(), "\xA7 1\r\n'q' - \xB6");

  const std::string before = ReadBytes(Path("items.dbf")), memo_before = ReadBytes(Path("items.dbt"));
  struct Case {
    const char* field;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"matter", "Euro \x80", "Field 'MATTER' cannot store the character \x80 (U+20AC)"},
      {"expense", "\xC0 la carte", "Field 'EXPENSE' cannot store the character \xC0 (U+00C0)"},
      {"expense", "ctl \x14", "Field 'EXPENSE' cannot store the character U+0014"},
      {"expense", "1234567890123456789\x85", "Field 'EXPENSE' has 22 characters once typographic marks"},
      {"note", "memo \x99", "Field 'NOTE' cannot store the character \x99 (U+2122)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ds->Edit();
    try {
      ds->FieldByName(c.field)->SetAsString(c.text);
      ds->Post();
      ADD_FAILURE() << "stored";
    } catch (const dataset::EDatasetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(ds->State(), dataset::TDataSetState::dsEdit);
    ds->Cancel();
  }
  EXPECT_EQ(ReadBytes(Path("items.dbf")), before);
  EXPECT_EQ(ReadBytes(Path("items.dbt")), memo_before);
}

// OEM bytes 0x14 and 0x15 that another program wrote read as the pilcrow
// and the section sign, and the record can be posted again unchanged.
TEST_F(TzDbfTest, OemSectionAndPilcrowFromOtherProgramsReadAsTyped) {
  auto ds = Make();
  ds->Open();
  Add(*ds, "placeholder", "x");
  ds->Close();
  std::string dbf = ReadBytes(Path("items.dbf"));
  const size_t at = dbf.find("placeholder");
  ASSERT_NE(at, std::string::npos);
  dbf.replace(at, 11, "\x15 5 \x14 2 \xC4  ");
  WriteBytes(Path("items.dbf"), dbf);
  ds->Open();
  EXPECT_EQ(ds->FieldByName("matter")->AsString(), "\xA7 5 \xB6 2 -");
  ds->Edit();
  ds->FieldByName("amt")->SetAsFloat(3);
  ds->Post();
  EXPECT_EQ(ds->FieldByName("matter")->AsString(), "\xA7 5 \xB6 2 -");
}

TEST_F(TzDbfTest, SequentialLocateAndLookup) {
  auto ds = Make();
  ds->Open();
  Add(*ds, "Smith", "rent");
  Add(*ds, "Jones", "food");
  Add(*ds, "Brown", "rent");
  ds->Last();
  EXPECT_FALSE(ds->Locate("matter", "Nobody"));
  EXPECT_EQ(ds->FieldByName("matter")->AsString(), "Brown");  // a miss stays where it was
  EXPECT_TRUE(ds->Locate("matter", "jones", {true, false}));
  EXPECT_EQ(ds->FieldByName("expense")->AsString(), "food");
  EXPECT_FALSE(ds->Locate("matter", "Jon"));
  EXPECT_TRUE(ds->Locate("matter", "Jon", {false, true}));
  EXPECT_TRUE(ds->Locate("expense;matter", std::vector<std::string>{"none", "Brown"}));
  EXPECT_EQ(ds->RecNo(), 3);
  ds->First();
  EXPECT_EQ(ds->Lookup("matter", {"Jones"}, "expense;amt"), (std::vector<std::string>{"food", "0"}));
  EXPECT_EQ(ds->RecNo(), 1);
}

TEST_F(TzDbfTest, MemoFieldsWriteNewGroupsAndEmptyClears) {
  auto ds = Make();
  ds->Open();
  ds->Insert();
  ds->FieldByName("matter")->SetAsString("Smith");
  ds->FieldByName("note")->SetAsString("First note, caf\xE9");
  ds->Post();
  EXPECT_EQ(ds->FieldByName("note")->AsString(), "First note, caf\xE9");
  ds->Edit();
  ds->FieldByName("note")->SetAsString("Second");
  ds->Post();
  ds->Close();
  ds->Open();
  EXPECT_EQ(ds->FieldByName("note")->AsString(), "Second");
  ds->Edit();
  ds->FieldByName("note")->SetAsString("");
  ds->Post();
  EXPECT_TRUE(ds->FieldByName("note")->IsNull());
  EXPECT_EQ(ds->FieldByName("note")->AsString(), "");
}

TEST_F(TzDbfTest, TwoDatasetsOnOneTableAreTwoWorkstations) {
  auto a = Make("A");
  auto b = Make("B");
  a->Open();
  b->Open();
  Add(*a, "Smith", "rent", 1);
  EXPECT_EQ(b->RecordCount(), 1u);
  b->First();
  EXPECT_EQ(b->FieldByName("expense")->AsString(), "rent");
  a->Edit();
  a->FieldByName("amt")->SetAsFloat(2);
  a->Post();
  b->Refresh();
  EXPECT_EQ(b->FieldByName("amt")->AsFloat(), 2);
  // The last post wins; no lock is held while editing.
  a->Edit();
  b->Edit();
  a->FieldByName("amt")->SetAsFloat(3);
  b->FieldByName("amt")->SetAsFloat(4);
  a->Post();
  b->Post();
  a->Refresh();
  EXPECT_EQ(a->FieldByName("amt")->AsFloat(), 4);
}

// A second process holds the append lock for a while.
// Another workstation: a child process that takes the table's append lock,
// says so on ready_fd, and keeps it until a byte arrives on release_fd.
pid_t HoldAppendLock(const std::string& file, int ready_fd, int release_fd) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::unique_ptr<platform::File> f;
    platform::PosixEnv()->OpenFile(file, platform::Access::kReadWrite, platform::Share::kDenyNone,
                                   platform::Disposition::kOpenExisting, &f);
    int ok = f && f->LockRange(dbf::kAppendLockOffset, 1) == 0;
    if (::write(ready_fd, &ok, sizeof ok) != sizeof ok) ::_exit(2);
    char go = 0;
    if (::read(release_fd, &go, 1) < 0) ::_exit(3);
    ::_exit(0);
  }
  return pid;
}

// The other workstation lets go after hold_ms of the dataset's patience
// (1500 ms), on the virtual clock: the wait costs no real time.
TEST_F(TzDbfTest, AShortLockElsewhereDoesNotCostTheRecord) {
  auto ds = Make();
  ds->Open();
  env_.UseVirtualClock();
  for (int hold_ms : {300, 5000}) {
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    pid_t pid = HoldAppendLock(Path("items.dbf"), ready[1], release[0]);
    int ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, sizeof ok), static_cast<ssize_t>(sizeof ok));
    ASSERT_EQ(ok, 1);
    // The lock is gone once the holder has ended.
    const int release_fd = release[1];
    auto reaped = std::make_shared<bool>(false);
    env_.At(static_cast<uint64_t>(hold_ms), [pid, release_fd, reaped] {
      const char go = 1;
      *reaped = ::write(release_fd, &go, 1) == 1 && ::waitpid(pid, nullptr, 0) == pid;
    });
    dataset::SetLockPatienceMs(1500);
    messages_.clear();
    uint32_t before = ds->RecordCount();
    Add(*ds, "Smith", "kept?");
    if (hold_ms < 1500) {
      EXPECT_TRUE(messages_.empty());
      EXPECT_EQ(ds->RecordCount(), before + 1);
    } else {
      EXPECT_EQ(messages_, std::vector<std::string>{"Lock failed [Insert]"});
      EXPECT_EQ(ds->RecordCount(), before);
      EXPECT_EQ(ds->State(), dataset::TDataSetState::dsBrowse);
    }
    if (!*reaped) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
  }
}

TEST_F(TzDbfTest, LockFailureHandlerDecidesToRetry) {
  auto a = Make("A");
  auto b = Make("B");
  a->Open();
  b->Open();
  Add(*a, "Smith", "rent");
  b->First();
  ASSERT_TRUE(dbf::Select(a->WorkArea()));
  ASSERT_TRUE(dbf::RLock());  // workstation A holds record 1
  int asked = 0;
  b->OnRLockFailedOnPost = [&](TTzDbf&, bool& retry) {
    if (++asked == 2) {
      dbf::Select(a->WorkArea());
      dbf::Unlock();
    }
    retry = asked < 5;
  };
  b->Edit();
  b->FieldByName("amt")->SetAsFloat(7);
  b->Post();
  EXPECT_EQ(asked, 2);
  a->Refresh();
  EXPECT_EQ(a->FieldByName("amt")->AsFloat(), 7);
}

TEST_F(TzDbfTest, ShowingDeletedRecordsAgain) {
  auto ds = Make();
  ds->Open();
  for (const char* e : {"a", "b"}) Add(*ds, "M", e);
  ds->First();
  ds->Delete();
  EXPECT_EQ(Names(*ds), "b;");
  ds->SetHideDeletedRecs(false);
  EXPECT_EQ(Names(*ds), "a;b;");
  ds->First();
  ds->Restore();
  ds->SetHideDeletedRecs(true);
  EXPECT_EQ(Names(*ds), "a;b;");
}

}  // namespace
}  // namespace mw::testing

namespace mw::testing {
namespace {

// An edited record of a table in key order stays the current one after its
// post, so that a screen never loses the record it shows.
TEST_F(TzDbfTest, PostingAnEditInKeyOrderKeepsTheRecord) {
  dataset::TTzDbf ds("T_Keyed");
  ds.DbfFields = {"matter, C, 50, 0", "court, C, 50, 0"};
  ds.IndexList = {"MYKEY,F,T,matter", ""};
  ds.SetHideDeletedRecs(true);
  ds.SetDbfFileName(Path("keyed"));
  ds.Open();
  for (const char* m : {"Smith, John", "Adams", "Brown"}) {
    ds.Insert();
    ds.FieldByName("matter")->SetAsString(m);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("matter")->AsString(), m);
  }
  ds.First();
  EXPECT_EQ(ds.FieldByName("matter")->AsString(), "Adams");
  ds.Edit();
  ds.Post();
  ASSERT_FALSE(ds.IsEmpty());
  EXPECT_EQ(ds.FieldByName("matter")->AsString(), "Adams");
  ds.Close();
  ds.Open();
  ds.Last();
  ds.Edit();
  ds.FieldByName("court")->SetAsString("Supreme");
  ds.Post();
  ASSERT_FALSE(ds.IsEmpty());
  EXPECT_EQ(ds.FieldByName("matter")->AsString(), "Smith, John");
  EXPECT_EQ(ds.FieldByName("court")->AsString(), "Supreme");
}

}  // namespace
}  // namespace mw::testing
