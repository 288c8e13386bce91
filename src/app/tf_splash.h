// The about box.
#pragma once

#include <QDialog>

namespace mw::app {

class TF_Splash : public QDialog {
 public:
  explicit TF_Splash(QWidget* parent = nullptr);
};

}  // namespace mw::app
