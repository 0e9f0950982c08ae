// Start-up to an interactive menu: the wall time from starting the game to the end of its first menu frame,
// with the valley built, the title scene, the interface and voice chat made, from a fresh data folder each
// time (the program is run with --fotogramas 1, so the time also holds its exit). The baseline of the same
// run is the program started only to print its help: what starting and ending a process costs here. Needs a
// display (xvfb-run).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string Programa() {
    std::error_code e;
    auto yo = std::filesystem::read_symlink("/proc/self/exe", e);
    return (yo.parent_path() / "tarvok").string();
}

// Runs the game with these arguments and waits for it; the exit status, or -1 when it could not start.
int Correr(std::vector<std::string> args) {
    std::string exe = Programa();
    std::vector<char*> argv;
    argv.push_back(exe.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> entorno;
    for (char** e = environ; *e; e++) entorno.emplace_back(*e);
    entorno.push_back(std::string("TARVOK_RECURSOS=") + TARVOK_RESOURCES);
    std::vector<char*> envp;
    for (auto& e : entorno) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acciones, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    int r = posix_spawn(&pid, exe.c_str(), &acciones, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acciones);
    if (r != 0) return -1;
    int estado = 0;
    waitpid(pid, &estado, 0);
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

void Medir(benchmark::State& state, const std::function<std::vector<std::string>(int)>& args) {
    auto base = std::filesystem::temp_directory_path() / ("tarvok-bench-menu-" + std::to_string(::getpid()));
    int i = 0;
    double total = 0.0;
    for (auto _ : state) {
        auto dir = base / std::to_string(i);
        std::filesystem::remove_all(dir);
        auto t0 = std::chrono::steady_clock::now();
        int r = Correr(args(i));
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
        if (r != 0) {
            state.SkipWithError("the game did not start (is there a display?)");
            break;
        }
        i++;
    }
    std::filesystem::remove_all(base);
    if (i > 0) state.counters["segundos"] = total / i;
}

void BM_ArranqueHastaElMenu(benchmark::State& state) {
    Medir(state, [](int i) {
        auto dir = std::filesystem::temp_directory_path() / ("tarvok-bench-menu-" + std::to_string(::getpid())) /
                   std::to_string(i);
        return std::vector<std::string>{"--ventana", "1280x720",   "--fotogramas", "1",
                                        "--datos",   dir.string(), "--apodo",      "Banco_1"};
    });
}
BENCHMARK(BM_ArranqueHastaElMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ProcesoSoloAyuda(benchmark::State& state) {
    Medir(state, [](int) { return std::vector<std::string>{"--help"}; });
}
BENCHMARK(BM_ProcesoSoloAyuda)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
