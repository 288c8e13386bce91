#include "crash_writer.h"

#include <cstdio>
#include <map>
#include <vector>

#include "dataset/tzdbf.h"
#include "rng.h"
#include "model/catalogue.h"
#include "tables.h"

namespace mw::workload {
namespace {

struct Written {
  std::string key;
  int version = 0;
  int64_t recno = 0;
};

class CrashWriter {
 public:
  CrashWriter(const std::string& data_path, int id, uint64_t seed)
      : tables_(data_path, false, false), id_(id), rng_(MixSeed(seed, static_cast<uint64_t>(id))) {}

  void Step() {
    const int op = rng_.Range(0, 9);
    if (op < 2 || general_.empty()) return AppendGeneral();
    if (op < 4) return Rewrite('G', general_);
    if (op < 5) return family_.size() < general_.size() ? AppendFamily() : Rewrite('F', family_);
    if (op < 6 && !family_.empty()) return Rewrite('F', family_);
    if (op < 8 || expenses_.empty()) return AppendExpense();
    Rewrite('E', expenses_);
  }

 private:
  std::string NewKey(const char* kind) { return std::string(kind) + " " + std::to_string(id_) + "-" + std::to_string(++seq_); }

  void Fill(char table, dataset::TTzDbf& ds, const Written& w) {
    const std::string v = "v" + std::to_string(w.version);
    if (table == 'G') {
      ds.FieldByName("county")->SetAsString(w.key + " " + v);
      ds.FieldByName("indexnum")->SetAsString(v);
      ds.FieldByName("plainfiff")->SetAsString(CrashStamp(w.key, w.version, 'p'));
      ds.FieldByName("defendant")->SetAsString(CrashStamp(w.key, w.version, 'd'));
    } else if (table == 'F') {
      ds.FieldByName("resid")->SetAsString(v);
      ds.FieldByName("husbaddr")->SetAsString(CrashStamp(w.key, w.version, 'h'));
      ds.FieldByName("wifaddr")->SetAsString(CrashStamp(w.key, w.version, 'w'));
    } else {
      ds.FieldByName("expense")->SetAsString(w.key + " " + v);
      ds.FieldByName("setype")->SetAsString(v);
      ds.FieldByName("amt")->SetAsFloat(w.version);
    }
  }

  static const char* TableKey(char table) { return table == 'G' ? "general" : table == 'F' ? "family" : "expenses"; }

  void Log(char table, const Written& w) {
    std::printf("%c %s %d %lld\n", table, w.key.c_str(), w.version, static_cast<long long>(w.recno));
    std::fflush(stdout);
  }

  void Append(char table, const std::string& key, std::vector<Written>& list) {
    dataset::TTzDbf& ds = tables_.Get(TableKey(table));
    Written w{key, 0, 0};
    ds.Insert();
    ds.FieldByName("matter")->SetAsString(table == 'E' ? general_.back().key : key);
    Fill(table, ds, w);
    ds.Post();
    if (!Settled()) return;
    w.recno = ds.RecNo();
    list.push_back(w);
    Log(table, w);
  }

  void AppendGeneral() { Append('G', NewKey("crash"), general_); }
  void AppendFamily() { Append('F', general_[family_.size()].key, family_); }
  void AppendExpense() {
    if (general_.empty()) return AppendGeneral();
    Append('E', NewKey("item"), expenses_);
  }

  void Rewrite(char table, std::vector<Written>& list) {
    Written& w = list[rng_.Next() % list.size()];
    dataset::TTzDbf& ds = tables_.Get(TableKey(table));
    ds.SetRecNo(w.recno);
    ds.Edit();
    Written next = w;
    ++next.version;
    Fill(table, ds, next);
    ds.Post();
    if (!Settled()) return;
    w = next;
    Log(table, w);
  }

  // A write the dataset refused (a lock it could not get) is not logged.
  bool Settled() {
    const std::vector<std::string> messages = TakeMessages();
    for (const std::string& m : messages) std::fprintf(stderr, "crash-writer %d: %s\n", id_, m.c_str());
    return messages.empty();
  }

  Tables tables_;
  int id_;
  Rng rng_;
  long seq_ = 0;
  std::vector<Written> general_, family_, expenses_;
};

}  // namespace

std::string CrashStamp(const std::string& key, int version, char which) {
  std::string text = key + " v" + std::to_string(version) + " " + which + "\r\n";
  const size_t filler = static_cast<size_t>((version * 331 + static_cast<int>(key.size()) * 17) % 1400);
  for (size_t i = 0; i < filler; ++i) text += static_cast<char>('a' + (i + static_cast<size_t>(version)) % 26);
  return text;
}

int RunCrashWriter(const std::string& data_path, int id, uint64_t seed, long max_ops) {
  CrashWriter writer(data_path, id, seed);
  for (long n = 0; max_ops <= 0 || n < max_ops; ++n) writer.Step();
  return 0;
}

}  // namespace mw::workload
