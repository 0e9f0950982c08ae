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

// False with the reason in `error` for an unknown flag or a bad value. Starts from the standalone defaults
// (every interface, port 8080, 256 rooms, 1,024 clients).
bool LeerLinea(const std::vector<std::string>& args, Linea& linea, std::string& error);
// The same flags over options already set (the embedded server starts from its own).
bool LeerOpciones(const std::vector<std::string>& args, Linea& linea, std::string& error);
std::string Ayuda();

} // namespace servidor
