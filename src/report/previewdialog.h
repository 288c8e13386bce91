#pragma once

// "Report Preview": the pages on screen at a chosen zoom, with a Print button.

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace mw::report {

class Layout;

class PreviewDialog : public QDialog {
  Q_OBJECT

 public:
  // `print` runs when the user presses Print.
  PreviewDialog(const Layout& layout, std::function<void()> print, QWidget* parent = nullptr);

  int Zoom() const { return zoom_; }
  void SetZoom(int percent);

 private:
  void ZoomChosen(int index);

  const Layout& layout_;
  std::function<void()> print_;
  int zoom_ = 100;
  QComboBox* zoom_box_;
  QScrollArea* scroll_;
  QWidget* pages_;
  QVBoxLayout* pages_layout_;
};

}  // namespace mw::report
