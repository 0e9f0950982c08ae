// The avatar showcase: the soldier of the chosen look and colour standing in the lower right of the
// operator screen, turning slowly, rifle in hand. It lives on the match controller's object; the node
// "Vitrina" exists from the first frame and is shown only while the owner says so.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"

#include <functional>

class Object;
class Personaje;

class Vitrina : public Component {
public:
    struct Eleccion {
        bool Mostrar = false; // the menu state with the operator screen open
        int Avatar = 0;
        int Color = 0;   // colour index, compared to rebuild the body
        vec4 Rgba{1.0f}; // that index's colour from the player colour table
    };
    // What to show, asked every frame; set by the match controller (unset: never shown).
    std::function<Eleccion()> Consultar;

    Object* Nodo() const { return nodo.get(); }
    Personaje* Cuerpo() const;

protected:
    void awake() override;
    void lateUpdate(float dt) override;
    void onDestroy() override;

private:
    Ref<Object> nodo;
    Ref<Object> cuerpo; // the body's object, child of the node
    int avatarHecho = -1, colorHecho = -1;
    float tiempo = 0.0f; // the showcase's own time, for the aim sway
};
