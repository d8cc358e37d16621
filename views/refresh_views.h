#pragma once

// After any change of the panorama: lays the nadir logo strip over the bottom
// rows, then repaints the Zentra view and the [360] viewer.
void refreshViews();
