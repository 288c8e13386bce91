// The real Interaction's dialogs, driven with keys as a user would: which
// button Enter presses, what the buttons say, a prompt wide enough for a
// whole name whose default text is only a hint, and a directory chooser
// that hands back a directory still to be made.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "controls/controls_test.h"
#include "controls/interaction.h"

namespace mw::testing {

using controls::ConfirmStyle;

namespace {

// Runs `user` on the dialog that the next modal call shows, once it is up.
void WhenShown(std::function<void(QWidget*)> user) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, user] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    user(modal);
  });
  poll->start(10);
}

}  // namespace

class InteractionTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { controls::SetInteraction(nullptr); }

  void enterPressesTheDefaultAnswer_data() {
    QTest::addColumn<bool>("ok_cancel");
    QTest::addColumn<bool>("default_no");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("answer");
    const QStringList yes_no = {"&Yes", "&No"};
    const QStringList ok_cancel = {"OK", "Cancel"};
    QTest::newRow("yes/no, Enter") << false << false << int(Qt::Key_Return) << yes_no << true;
    QTest::newRow("yes/no default no, Enter") << false << true << int(Qt::Key_Return) << yes_no << false;
    QTest::newRow("ok/cancel, Enter") << true << false << int(Qt::Key_Return) << ok_cancel << true;
    QTest::newRow("ok/cancel, Escape") << true << false << int(Qt::Key_Escape) << ok_cancel << false;
  }
  void enterPressesTheDefaultAnswer() {
    QFETCH(bool, ok_cancel);
    QFETCH(bool, default_no);
    QFETCH(int, key);
    QFETCH(QStringList, buttons);
    QFETCH(bool, answer);
    QStringList shown;
    WhenShown([&](QWidget* box) {
      for (QAbstractButton* b : box->findChild<QDialogButtonBox*>()->buttons()) shown << b->text();
      QTest::keyClick(box, Qt::Key(key));
    });
    const bool got = controls::UI().Confirm("Delete record?", ConfirmStyle{.ok_cancel = ok_cancel, .default_no = default_no});
    QCOMPARE(got, answer);
    QCOMPARE(shown, buttons);
  }

  // A name of 50 capitals fits the entry; Enter on the untouched prompt
  // gives nothing, not the hint.
  void thePromptShowsAWholeNameAndItsHintIsNoAnswer() {
    const QString name(50, QLatin1Char('N'));
    for (const QString& typed : {QString(), name}) {
      int room = 0, needed = 0;
      QString hint, text;
      WhenShown([&](QWidget* dialog) {
        auto* entry = dialog->findChild<QLineEdit*>();
        hint = entry->placeholderText();
        text = entry->text();
        room = entry->contentsRect().width() - entry->textMargins().left() - entry->textMargins().right();
        needed = entry->fontMetrics().horizontalAdvance(name);
        QTest::keyClicks(entry, typed);
        QTest::keyClick(entry, Qt::Key_Return);
      });
      const QString got = controls::UI().Prompt("New Matter Input", "Enter the new matter", "Matter goes here",
                                                {.width_chars = 50, .default_as_hint = true});
      QCOMPARE(got, typed);
      QCOMPARE(hint, QString("Matter goes here"));
      QVERIFY(text.isEmpty());
      QVERIFY2(needed <= room, qPrintable(QString("%1 > %2").arg(needed).arg(room)));
    }
  }

  void theChooserHandsBackADirectoryToBeMade() {
    QTemporaryDir dir;
    WhenShown([&](QWidget* chooser) {
      auto* entry = chooser->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(entry != nullptr);
      entry->setFocus();
      entry->clear();
      QTest::keyClicks(entry, "new/sub");  // a name beside the start, as usually typed
      QTest::keyClick(entry, Qt::Key_Return);
    });
    QCOMPARE(controls::UI().ChooseDirectory(dir.path()), dir.path() + "/new/sub");
  }
};

}  // namespace mw::testing

MW_CONTROLS_TEST(mw::testing::InteractionTest)
#include "interaction_test.moc"
