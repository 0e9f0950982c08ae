// The standalone server's command line: every flag, its check and the --help text.
#pragma once

#include "servidor/Servidor.h"

#include <string>
#include <vector>

namespace servidor {

struct Linea {
    Opciones Opciones_;
    bool Ayuda = false;
};

// False with the reason in `error` for an unknown flag or a bad value.
bool LeerLinea(const std::vector<std::string>& args, Linea& linea, std::string& error);
std::string Ayuda();

} // namespace servidor
