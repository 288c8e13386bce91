#include "app/tf_splash.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace mw::app {
namespace {

// The logo: a section sign on a seal.
QPixmap Logo() {
  QPixmap pix(96, 96);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x1f, 0x3a, 0x68));
  p.setPen(QPen(QColor(0xc8, 0xa8, 0x4b), 4));
  p.drawEllipse(4, 4, 88, 88);
  QFont f("Serif", 44, QFont::Bold);
  p.setFont(f);
  p.setPen(QColor(0xf4, 0xe6, 0xb8));
  p.drawText(pix.rect(), Qt::AlignCenter, QString::fromUtf8("\u00A7"));
  return pix;
}

}  // namespace

TF_Splash::TF_Splash(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("TF_Splash");
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  frame->setLineWidth(2);
  auto* logo = new QLabel(frame);
  logo->setObjectName("Logo");
  logo->setPixmap(Logo());
  logo->setAlignment(Qt::AlignCenter);
  auto* title = new QLabel(QString::fromUtf8("Statement of Marrowick (DRL \u00A7 236)"), frame);
  title->setObjectName("Title");
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  title->setFont(big);
  title->setAlignment(Qt::AlignCenter);
  auto* version = new QLabel("Version " MW_VERSION, frame);
  version->setObjectName("Version");
  version->setAlignment(Qt::AlignCenter);
  auto* manual = new QLabel("The manual: Help > Contents, or F1 on any screen.", frame);
  manual->setObjectName("ManualNote");
  manual->setAlignment(Qt::AlignCenter);
  auto* close = new QPushButton("Close", frame);
  close->setObjectName("CloseButton");
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* inner = new QVBoxLayout(frame);
  inner->setContentsMargins(32, 24, 32, 20);
  inner->setSpacing(12);
  inner->addWidget(logo);
  inner->addWidget(title);
  inner->addWidget(version);
  inner->addWidget(manual);
  inner->addWidget(close, 0, Qt::AlignCenter);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
}

}  // namespace mw::app
