// The player's base field of view: the vertical degrees of the view on foot when not aiming. The graphics
// settings (in the interface layer, above this one) set it when they load and when the player changes it;
// the camera eases to it and scales its look speed by it. Main thread only.
#pragma once

struct CampoVision {
    static constexpr float PorDefecto = 72.0f; // degrees
    static inline float Base = PorDefecto;     // degrees; set by the graphics settings
};
