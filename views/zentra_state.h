#pragma once
// State of the Zentra view that the engine resets with a new panorama.

struct ZentraViewState {
    float zoomFactor = 1.0f; // panorama pixels per screen pixel
};

extern ZentraViewState zentraView;
