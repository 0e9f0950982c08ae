#include "servidor/Embebido.h"

#include "platform/util/Log.h"
#include "servidor/Servidor.h"

#include <memory>
#include <mutex>

namespace servidor::Embebido {
namespace {

std::mutex cerrojo; // guards servidor
std::unique_ptr<Servidor> servidor;

} // namespace

uint16_t Arrancar() {
    std::lock_guard<std::mutex> lock(cerrojo);
    if (servidor) return servidor->Puerto();
    Opciones o;
    o.Direccion = "127.0.0.1";
    o.Puerto = 0;
    o.Hilos = 2;
    o.MaxSalas = 16;
    o.MaxClientes = 64;
    auto s = std::make_unique<Servidor>(o);
    std::string error;
    if (!s->Arrancar(error)) {
        logging::warn("Servidor", "el servidor integrado no arrancó: " + error);
        return 0;
    }
    servidor = std::move(s);
    return servidor->Puerto();
}

std::string Base() {
    std::lock_guard<std::mutex> lock(cerrojo);
    return servidor ? servidor->Base() : std::string();
}

void Parar() {
    std::unique_ptr<Servidor> s;
    {
        std::lock_guard<std::mutex> lock(cerrojo);
        s = std::move(servidor);
    }
    if (s) s->Parar();
}

} // namespace servidor::Embebido
