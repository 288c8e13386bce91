#include "app/forms.h"

#include <map>

namespace mw::app {
namespace {

std::map<FormId, FormRunner>& Registry() {
  static std::map<FormId, FormRunner> forms;
  return forms;
}

}  // namespace

void RegisterForm(FormId id, FormRunner runner) { Registry()[id] = std::move(runner); }

const FormRunner* FindForm(FormId id) {
  auto it = Registry().find(id);
  return it == Registry().end() ? nullptr : &it->second;
}

}  // namespace mw::app
