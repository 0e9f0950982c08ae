// What the real-time tests between processes share: a program started with its output in a file, and the
// play logs and scripts they read and write.
#pragma once

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace procesos {

namespace fs = std::filesystem;

// A program started with its output in a file, killed if the test leaves before it ends.
class Proceso {
public:
    Proceso(const std::string& exe, const std::vector<std::string>& args, const fs::path& salida) {
        pid = ::fork();
        if (pid == 0) {
            int f = ::open(salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(f, 1);
            ::dup2(f, 2);
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
    }
    Proceso(const Proceso&) = delete;
    Proceso& operator=(const Proceso&) = delete;
    ~Proceso() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // The exit status, or nothing when it is still running after `segundos`.
    std::optional<int> Esperar(double segundos) {
        auto hasta = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
        while (std::chrono::steady_clock::now() < hasta) {
            int rc = 0;
            if (::waitpid(pid, &rc, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }
    void Senal(int s) {
        if (pid > 0) ::kill(pid, s);
    }

private:
    pid_t pid = -1;
};

// The standalone server, built beside the game.
inline std::string ExeServidor() {
    return (fs::path(TARVOK_EXE).parent_path() / "tarvok-servidor").string();
}

// The standalone server's arguments: a port the system picks, loopback only, no bots, its stores in `datos`.
inline std::vector<std::string> ArgumentosServidor(const fs::path& datos) {
    return {"--puerto", "0", "--direccion", "127.0.0.1", "--bots", "0", "--datos", datos.string()};
}

// A headless game's arguments: its nickname, data folder, mode, script and play log, the server's address
// (none: the embedded server), then `mas`.
inline std::vector<std::string> ArgumentosJuego(const std::string& apodo, const fs::path& datos,
                                                const std::string& modo, const fs::path& guion,
                                                const fs::path& registro, const std::string& servidor = "",
                                                const std::vector<std::string>& mas = {}) {
    std::vector<std::string> a = {"--sin-ventana",  "--apodo", apodo,     "--datos",      datos.string(),
                                  "--demo",         modo,      "--guion", guion.string(), "--registro",
                                  registro.string()};
    if (!servidor.empty()) a.insert(a.end(), {"--servidor", servidor});
    a.insert(a.end(), mas.begin(), mas.end());
    return a;
}

inline std::vector<nlohmann::json> Lineas(const fs::path& registro) {
    std::vector<nlohmann::json> out;
    std::ifstream f(registro);
    for (std::string l; std::getline(f, l);) {
        auto j = nlohmann::json::parse(l, nullptr, false);
        if (j.is_object()) out.push_back(std::move(j));
    }
    return out;
}

inline void Escribir(const fs::path& ruta, const std::string& texto) {
    std::ofstream f(ruta);
    f << texto;
}

// The first line of the play log that `cumple` accepts, waiting for it up to `segundos` while the program
// writes; nothing when it did not come in time.
template <class F> std::optional<nlohmann::json> EsperarLinea(const fs::path& registro, F&& cumple, double segundos) {
    auto hasta = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
    for (;;) {
        for (const nlohmann::json& l : Lineas(registro))
            if (cumple(l)) return l;
        if (std::chrono::steady_clock::now() >= hasta) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The service base address a standalone server names in its output once it listens ("http://127.0.0.1:…"),
// waiting for it up to `segundos`; empty when it named none.
inline std::string Direccion(const fs::path& salidaServidor, double segundos) {
    auto hasta = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
    for (;;) {
        std::ifstream f(salidaServidor);
        for (std::string l; std::getline(f, l);)
            if (auto p = l.find("http://127.0.0.1:"); p != std::string::npos) return l.substr(p);
        if (std::chrono::steady_clock::now() >= hasta) return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace procesos
