// A component that takes part in the GUI passes: its onGui() runs once per input event and once to repaint,
// every frame, while it is active and enabled. Drawers run by ascending guiOrder, then in the order they
// were created; later ones draw over earlier ones.
#pragma once

#include "platform/scene/Component.h"

class GuiComponent : public Component {
public:
    GuiComponent();
    ~GuiComponent() override;

    int guiOrder = 0; // lower runs first

protected:
    virtual void onGui() = 0;

private:
    friend struct GuiAccess;
    unsigned long long serial_ = 0; // creation order, breaks guiOrder ties
};
