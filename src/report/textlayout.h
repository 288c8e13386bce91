#pragma once

// Lines of styled text: measuring (on a 72 dpi reference, so that one unit is
// one point on every device), breaking runs into lines at blanks, drawing.

#include <QFont>
#include <QString>
#include <vector>

#include "report/document.h"

class QPainter;

namespace mw::report {

struct TextStyle {
  QString font;  // comma-separated family list
  double size = 10;
};

QFont MakeFont(const TextStyle& style, bool bold, bool italic, bool underline);
double TextWidth(const QFont& font, const QString& text);
double Ascent(const QFont& font);
double Descent(const QFont& font);

struct Piece {
  double x = 0;
  QString text;
  QFont font;
  bool check = false;
  bool checked = false;
  double width = 0;
};

struct Line {
  std::vector<Piece> pieces;
  double ascent = 0;
  double descent = 0;
  double width = 0;
  double Height() const { return ascent + descent + 0.15 * (ascent + descent); }
};

// Breaks runs into lines no wider than `width` (a word wider than a line is
// cut), aligned within it; the first line is indented by `first_indent`.
std::vector<Line> BreakLines(const std::vector<Run>& runs, const TextStyle& style, double width, Align align,
                             double first_indent = 0);

// Draws a line whose top is at `top`, pieces offset by `left`.
void DrawLine(QPainter& painter, const Line& line, double left, double top);

// Draws text with its baseline at (x, y) in point coordinates whatever the device.
void DrawText(QPainter& painter, double x, double y, const QFont& font, const QString& text);

}  // namespace mw::report
