// One room without sockets for the server's tests: everything it said, per person, read back with the
// client's own reader, and a fixture that holds the room and joins people to it.
#pragma once

#include "reglas/MensajesServidor.h"
#include "servidor/Sala.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace prueba {

struct Registro : servidor::Salida {
    std::map<int, std::vector<std::string>> textos;
    std::vector<int> personas;
    void A(int id, const std::string& t) override { textos[id].push_back(t); }
    void Todos(const std::string& t) override {
        for (int id : personas) textos[id].push_back(t);
    }
    // What person `id` heard of type `tipo`, in order, as records.
    std::vector<MensajeServidor> De(int id, const std::string& tipo) {
        std::vector<MensajeServidor> v;
        for (const std::string& s : textos[id]) {
            std::string t;
            MensajeServidor m = Msg::Leer(s, t);
            if (t == tipo) v.push_back(m);
        }
        return v;
    }
    template <class T> std::vector<T> De(int id, const std::string& tipo) {
        std::vector<T> v;
        for (const MensajeServidor& m : De(id, tipo)) v.push_back(std::get<T>(m));
        return v;
    }
    void Olvidar() { textos.clear(); }
};

// The room and what it said; each suite opens the room its own way.
struct SalaPrueba : ::testing::Test {
    Registro r;
    std::unique_ptr<servidor::Sala> sala;

    int Unir(const std::string& apodo, const std::string& identidad = "") {
        r.personas.push_back(sala->SiguienteId());
        return sala->Unir({apodo, 1, 1, identidad});
    }
};

} // namespace prueba
