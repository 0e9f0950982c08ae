// The ears of the scene for positional sources: the most recently added active listener (usually on the
// main camera). Without one, positional sources are heard from the origin, facing +z.
#pragma once

#include "platform/scene/Component.h"

class AudioListener : public Component {
public:
    AudioListener();
    ~AudioListener() override;
    static AudioListener* current();

protected:
    void onDestroy() override;
};
