// A real PostgreSQL server for the account tests: a fresh cluster in a temporary folder, listening only on a
// Unix socket there, started once per test program and stopped at its end. Under root the cluster belongs
// to the "postgres" system user, since PostgreSQL refuses to run as root. Absent binaries leave it unusable
// with the reason, and the tests that need it skip with that reason.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace prueba {

class Postgres {
public:
    static Postgres& Compartido() {
        static Postgres p;
        return p;
    }

    bool Listo() const { return listo; }
    const std::string& Motivo() const { return motivo; }
    // A database of its own for one test, so tests never see each other's rows.
    std::string NuevaBase(const std::string& nombre) {
        Correr(Como() + bin + "/psql -q -h " + dir + " -p " + std::to_string(puerto) + " -U postgres -d postgres -c " +
               "'DROP DATABASE IF EXISTS " + nombre + "' -c 'CREATE DATABASE " + nombre + "' >/dev/null 2>&1");
        return "postgresql:///" + nombre + "?host=" + dir + "&port=" + std::to_string(puerto) + "&user=postgres";
    }

    ~Postgres() {
        if (!arrancado) return;
        Correr(Como() + bin + "/pg_ctl -D " + dir + "/datos -m immediate stop >/dev/null 2>&1");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

private:
    Postgres() {
        for (const char* v : {"17", "16", "15", "14", "13"}) {
            std::string b = std::string("/usr/lib/postgresql/") + v + "/bin";
            if (std::filesystem::exists(b + "/initdb") && std::filesystem::exists(b + "/pg_ctl")) {
                bin = b;
                break;
            }
        }
        if (bin.empty()) {
            motivo = "PostgreSQL no está instalado (no hay initdb ni pg_ctl en /usr/lib/postgresql): "
                     "scripts/install-deps lo instala; se omiten las pruebas sobre PostgreSQL";
            return;
        }
        char plantilla[] = "/tmp/tarvok-pg-XXXXXX";
        if (!mkdtemp(plantilla)) {
            motivo = "no se pudo crear la carpeta temporal de PostgreSQL";
            return;
        }
        dir = plantilla;
        raiz = geteuid() == 0;
        if (raiz) Correr("chown postgres " + dir + " && chmod 700 " + dir);
        puerto = 20000 + static_cast<int>(getpid() % 20000);
        if (Correr(Como() + bin + "/initdb -D " + dir + "/datos -A trust -U postgres --no-sync >" + dir +
                   "/initdb.log 2>&1") != 0) {
            motivo = "initdb falló (ver " + dir + "/initdb.log)";
            return;
        }
        arrancado = Correr(Como() + bin + "/pg_ctl -D " + dir + "/datos -w -t 60 -l " + dir + "/pg.log -o \"-k " + dir +
                           " -p " + std::to_string(puerto) +
                           " -c listen_addresses='' -c fsync=off\" start >/dev/null 2>&1") == 0;
        if (!arrancado) motivo = "PostgreSQL no arrancó (ver " + dir + "/pg.log)";
        listo = arrancado;
    }

    std::string Como() const { return raiz ? "runuser -u postgres -- " : ""; }
    static int Correr(const std::string& orden) { return std::system(orden.c_str()); }

    std::string bin, dir, motivo;
    int puerto = 0;
    bool raiz = false, arrancado = false, listo = false;
};

} // namespace prueba
