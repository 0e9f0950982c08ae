// Reports to the Agones SDK sidecar over its local REST interface: Ready once the server listens, then
// Health every few seconds until stopped. The sidecar's port comes from AGONES_SDK_HTTP_PORT (9358 when
// unset); nothing else of the fleet manager is this server's business.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace servidor {

class Agones {
public:
    Agones() = default;
    ~Agones();
    Agones(const Agones&) = delete;
    Agones& operator=(const Agones&) = delete;

    void Empezar(); // Ready now, Health every 5 s
    void Terminar();

    // One POST with an empty JSON body to the sidecar; true on a 2xx answer.
    static bool Avisar(const std::string& ruta, int puerto);
    static int PuertoSdk();

private:
    std::thread hilo;
    std::atomic<bool> seguir{false};
};

} // namespace servidor
