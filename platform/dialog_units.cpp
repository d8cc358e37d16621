/*
 * Scales dialog units to whole pixels; exact halves round to even by default, so 3 units across
 * (4.5) give 4 pixels.
 */
#include "platform/dialog_units.h"

#include <cmath>

int dialogX(double units)
{
    return static_cast<int>(std::nearbyint(units * 1.5));
}

int dialogY(double units)
{
    return static_cast<int>(std::nearbyint(units * 1.625));
}

QRect dialogRect(double x, double y, double w, double h)
{
    return QRect(dialogX(x), dialogY(y), dialogX(w), dialogY(h));
}

QSize dialogSize(double w, double h)
{
    return QSize(dialogX(w), dialogY(h));
}
