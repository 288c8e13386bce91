#include "report/textlayout.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace mw::report {
namespace {

// Measuring at 72 dpi makes a point size a pixel size: the layout is in points.
const QPaintDevice* Reference() {
  static QImage image = [] {
    QImage i(1, 1, QImage::Format_ARGB32);
    const int dpm = qRound(72 / 0.0254);
    i.setDotsPerMeterX(dpm);
    i.setDotsPerMeterY(dpm);
    return i;
  }();
  return &image;
}

struct Token {
  QString text;
  QFont font;
  bool check = false;
  bool checked = false;
  bool space = false;
  bool hard_break = false;
  double width = 0;
};

double BoxSize(const QFont& font) { return Ascent(font) * 0.95; }

std::vector<Token> Tokenize(const std::vector<Run>& runs, const TextStyle& style) {
  std::vector<Token> out;
  for (const Run& r : runs) {
    const QFont font = MakeFont(style, r.bold, r.italic, r.underline);
    if (r.check) {
      Token t;
      t.check = true;
      t.checked = r.checked;
      t.font = MakeFont(style, false, false, false);
      t.width = BoxSize(t.font);
      out.push_back(t);
      continue;
    }
    QString word;
    auto flush = [&] {
      if (word.isEmpty()) return;
      Token t;
      t.text = word;
      t.font = font;
      t.space = word[0] == ' ';
      t.width = TextWidth(font, word);
      out.push_back(t);
      word.clear();
    };
    for (QChar c : r.text) {
      if (c == '\r') continue;
      if (c == '\n') {
        flush();
        Token t;
        t.hard_break = true;
        t.font = font;
        out.push_back(t);
      } else if (c == '\t' || c == ' ') {
        if (!word.isEmpty() && word[0] != ' ') flush();
        word += ' ';
      } else {
        if (!word.isEmpty() && word[0] == ' ') flush();
        word += c;
      }
    }
    flush();
  }
  return out;
}

// Cuts a word that is wider than the line into pieces that fit.
std::vector<Token> Cut(const Token& t, double width) {
  std::vector<Token> parts;
  Token part = t;
  part.text.clear();
  for (QChar c : t.text) {
    if (!part.text.isEmpty() && TextWidth(t.font, part.text + c) > width) {
      part.width = TextWidth(t.font, part.text);
      parts.push_back(part);
      part.text.clear();
    }
    part.text += c;
  }
  part.width = TextWidth(t.font, part.text);
  parts.push_back(part);
  return parts;
}

class Breaker {
 public:
  Breaker(const TextStyle& style, double width, Align align, double first_indent)
      : style_(style), width_(width), align_(align), indent_(first_indent) {}

  std::vector<Line> Run(const std::vector<Token>& tokens) {
    size_t i = 0;
    while (i < tokens.size()) {
      if (tokens[i].hard_break) {
        EndLine(true, tokens[i].font);
        ++i;
        continue;
      }
      if (tokens[i].space) {
        if (!line_.empty()) line_.push_back(tokens[i]);
        ++i;
        continue;
      }
      // A word: tokens up to the next blank or break, glued together.
      size_t j = i;
      double w = 0;
      // A check box stays with the word after it.
      while (j < tokens.size() && !tokens[j].hard_break &&
             (!tokens[j].space || (j > i && tokens[j - 1].check && j + 1 < tokens.size() && !tokens[j + 1].space)))
        w += tokens[j++].width;
      const double avail = width_ - (lines_.empty() ? indent_ : 0);
      if (!line_.empty() && LineWidth() + w > avail) EndLine(false, tokens[i].font);
      const double room = width_ - (lines_.empty() ? indent_ : 0);
      for (size_t k = i; k < j; ++k) {
        if (tokens[k].width > room && !tokens[k].check) {
          for (const Token& part : Cut(tokens[k], room)) {
            if (!line_.empty() && LineWidth() + part.width > room) EndLine(false, part.font);
            line_.push_back(part);
          }
        } else {
          line_.push_back(tokens[k]);
        }
      }
      i = j;
    }
    if (!line_.empty() || lines_.empty()) EndLine(true, MakeFont(style_, false, false, false));
    return std::move(lines_);
  }

 private:
  double LineWidth() const {
    double w = 0;
    for (const Token& t : line_) w += t.width;
    return w;
  }

  void EndLine(bool last, const QFont& fallback) {
    while (!line_.empty() && line_.back().space) line_.pop_back();
    Line line;
    const double indent = lines_.empty() ? indent_ : 0;
    // Justified lines (all but a paragraph's last) share the free room among their blanks.
    double stretch = 0;
    if (align_ == Align::Justify && !last) {
      const auto blanks = std::count_if(line_.begin(), line_.end(), [](const Token& t) { return t.space; });
      if (blanks > 0) stretch = std::max(0.0, width_ - indent - LineWidth()) / static_cast<double>(blanks);
    }
    double x = 0;
    for (const Token& t : line_) {
      const bool merge = !line.pieces.empty() && !t.check && !line.pieces.back().check &&
                         line.pieces.back().font == t.font && stretch == 0;
      if (merge) {
        line.pieces.back().text += t.text;
      } else {
        Piece p;
        p.x = x;
        p.text = t.text;
        p.font = t.font;
        p.check = t.check;
        p.checked = t.checked;
        line.pieces.push_back(p);
      }
      x += t.width + (t.space ? stretch : 0);
      line.ascent = std::max(line.ascent, Ascent(t.font));
      line.descent = std::max(line.descent, Descent(t.font));
    }
    for (Piece& p : line.pieces) p.width = p.check ? BoxSize(p.font) : TextWidth(p.font, p.text);
    if (line.pieces.empty()) {
      line.ascent = Ascent(fallback);
      line.descent = Descent(fallback);
    }
    line.width = x;
    double shift = indent;
    if (align_ == Align::Right) shift = width_ - x;
    if (align_ == Align::Center) shift = indent + (width_ - indent - x) / 2;
    for (Piece& p : line.pieces) p.x += shift;
    lines_.push_back(std::move(line));
    line_.clear();
  }

  TextStyle style_;
  double width_;
  Align align_;
  double indent_;
  std::vector<Token> line_;
  std::vector<Line> lines_;
};

}  // namespace

QFont MakeFont(const TextStyle& style, bool bold, bool italic, bool underline) {
  QFont f;
  QStringList families;
  for (const QString& name : style.font.split(',', Qt::SkipEmptyParts)) families << name.trimmed();
  if (families.isEmpty()) families << "serif";
  f.setFamilies(families);
  f.setPointSizeF(style.size);
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  // Same advances on every device: the lines are measured once and drawn on
  // the preview, the printer and the PDF writer alike.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  // Ligatures would make "first" unsearchable in the PDF ("ﬁrst").
  f.setStyleStrategy(QFont::PreferNoShaping);
  return f;
}

double TextWidth(const QFont& font, const QString& text) {
  return QFontMetricsF(font, Reference()).horizontalAdvance(text);
}

double Ascent(const QFont& font) { return QFontMetricsF(font, Reference()).ascent(); }

double Descent(const QFont& font) { return QFontMetricsF(font, Reference()).descent(); }

std::vector<Line> BreakLines(const std::vector<Run>& runs, const TextStyle& style, double width, Align align,
                             double first_indent) {
  return Breaker(style, std::max(width, 10.0), align, first_indent).Run(Tokenize(runs, style));
}

void DrawText(QPainter& painter, double x, double y, const QFont& font, const QString& text) {
  // The painter works in points; a device of another resolution would scale a
  // point-sized font twice, once by its resolution and once by the transform.
  QFont f = font;
  const int dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
  f.setPointSizeF(font.pointSizeF() * 72.0 / (dpi > 0 ? dpi : 72));
  painter.setFont(f);
  painter.drawText(QPointF(x, y), text);
}

void DrawLine(QPainter& painter, const Line& line, double left, double top) {
  const double baseline = top + line.ascent;
  for (const Piece& p : line.pieces) {
    if (!p.check) {
      DrawText(painter, left + p.x, baseline, p.font, p.text);
      continue;
    }
    const double box = p.width;
    const QRectF r(left + p.x, baseline - box, box, box);
    painter.save();
    painter.setPen(QPen(Qt::black, 0.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    painter.restore();
    if (p.checked) {
      QFont bold = p.font;
      bold.setBold(true);
      bold.setPointSizeF(p.font.pointSizeF() * 0.85);
      const double w = TextWidth(bold, "X");
      DrawText(painter, r.center().x() - w / 2, baseline - box * 0.17, bold, "X");
    }
  }
}

}  // namespace mw::report
