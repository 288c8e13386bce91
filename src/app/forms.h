// The screens behind the Forms commands.  Each screen's library registers
// the function that creates, positions and shows it; the main window only
// routes.
#pragma once

#include <functional>

class QWidget;

namespace mw::model {
class MatterSession;
}

namespace mw::app {

enum class FormId { kFamily, kExpenses, kGrossIncome, kAssets, kLiabilities, kSummary, kPrint, kGuidelines, kReview };

// Runs the screen for the session's current matter, modally over parent.
using FormRunner = std::function<void(QWidget* parent, model::MatterSession& session)>;

void RegisterForm(FormId id, FormRunner runner);
const FormRunner* FindForm(FormId id);

}  // namespace mw::app
