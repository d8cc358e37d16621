#pragma once
// Dialog units: the layouts give positions and sizes in units of the dialog
// font, 1 horizontal unit = 1.5 pixels and 1 vertical unit = 1.625 pixels
// (base units 6 x 13). Qt applies the screen's scale factor on top.

#include <QRect>

int dialogX(double units);
int dialogY(double units);
QRect dialogRect(double x, double y, double w, double h);
QSize dialogSize(double w, double h);
