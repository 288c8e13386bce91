#include "report/previewdialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "report/layout.h"

namespace mw::report {
namespace {

// One page, drawn straight from the layout at the widget's resolution.
class PageWidget : public QWidget {
 public:
  PageWidget(const Layout& layout, int index, QWidget* parent) : QWidget(parent), layout_(layout), index_(index) {
    setObjectName(QString("page%1").arg(index + 1));
  }

  void SetZoom(int percent) {
    zoom_ = percent;
    const auto& g = layout_.Geometry();
    setFixedSize(qRound(g.width * Scale()), qRound(g.height * Scale()));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::gray);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.scale(Scale(), Scale());
    layout_.DrawPage(painter, index_);
  }

 private:
  double Scale() const { return zoom_ / 100.0 * logicalDpiX() / 72.0; }

  const Layout& layout_;
  int index_;
  int zoom_ = 100;
};

const int kZooms[] = {50, 75, 100, 125, 150, 200};

}  // namespace

PreviewDialog::PreviewDialog(const Layout& layout, std::function<void()> print, QWidget* parent)
    : QDialog(parent), layout_(layout), print_(std::move(print)) {
  setObjectName("ReportPreview");
  setWindowTitle("Report Preview");
  setModal(true);
  setWindowState(windowState() | Qt::WindowMaximized);

  auto* layout_box = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto* print_button = new QPushButton("&Print", this);
  print_button->setObjectName("print");
  auto* close_button = new QPushButton("&Close", this);
  close_button->setObjectName("close");
  zoom_box_ = new QComboBox(this);
  zoom_box_->setObjectName("zoom");
  for (int z : kZooms) zoom_box_->addItem(QString("%1%").arg(z), z);
  auto* count = new QLabel(QString("%1 page(s)").arg(layout.PageCount()), this);
  count->setObjectName("pageCount");
  bar->addWidget(print_button);
  bar->addWidget(zoom_box_);
  bar->addWidget(count);
  bar->addStretch();
  bar->addWidget(close_button);
  layout_box->addLayout(bar);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("pages");
  scroll_->setBackgroundRole(QPalette::Dark);
  pages_ = new QWidget;
  pages_layout_ = new QVBoxLayout(pages_);
  pages_layout_->setSpacing(12);
  for (int i = 0; i < layout.PageCount(); ++i) pages_layout_->addWidget(new PageWidget(layout, i, pages_), 0, Qt::AlignHCenter);
  scroll_->setWidget(pages_);
  scroll_->setWidgetResizable(true);
  layout_box->addWidget(scroll_);

  connect(print_button, &QPushButton::clicked, this, [this] {
    if (print_) print_();
  });
  connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
  connect(zoom_box_, &QComboBox::currentIndexChanged, this, &PreviewDialog::ZoomChosen);
  SetZoom(100);
}

void PreviewDialog::SetZoom(int percent) {
  zoom_ = percent;
  const int index = zoom_box_->findData(percent);
  if (index >= 0 && index != zoom_box_->currentIndex()) zoom_box_->setCurrentIndex(index);
  for (auto* page : pages_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (auto* p = dynamic_cast<PageWidget*>(page)) p->SetZoom(percent);
}

void PreviewDialog::ZoomChosen(int index) { SetZoom(zoom_box_->itemData(index).toInt()); }

}  // namespace mw::report
