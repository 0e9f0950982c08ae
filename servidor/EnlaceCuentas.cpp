/*
 * Connects an account service to a server's options through a record keeper and a route handler,
 * with the service objects owned by the hidden Impl. Abrir hands out raw pointers to them, one
 * inside a lambda, so both hooks are valid only while this object lives. Without TARVOK_CUENTAS
 * the methods touch nothing.
 */
#include "servidor/EnlaceCuentas.h"

#if defined(TARVOK_CUENTAS)
#include "servidor/cuentas/ProgresionCuentas.h"
#include "servidor/cuentas/ServicioCuentas.h"
#endif

namespace servidor {

#if defined(TARVOK_CUENTAS)
struct EnlaceCuentas::Impl {
    // Declared first so it is destroyed last: progreso is built from it.
    std::unique_ptr<cuentas::ServicioCuentas> servicio;
    std::unique_ptr<cuentas::ProgresionCuentas> progreso;
};
#else
struct EnlaceCuentas::Impl {};
#endif

EnlaceCuentas::EnlaceCuentas() : impl(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as unique_ptr needs in order to delete it.
EnlaceCuentas::~EnlaceCuentas() = default;

bool EnlaceCuentas::Abrir(Opciones& o, std::string& error) {
#if defined(TARVOK_CUENTAS)
    cuentas::OpcionesCuentas oc;
    oc.Base = o.BaseCuentas;
    oc.Datos = o.Datos;
    impl->servicio = cuentas::ServicioCuentas::Abrir(oc, error);
    if (!impl->servicio) return false;
    impl->progreso = std::make_unique<cuentas::ProgresionCuentas>(*impl->servicio);
    o.Progreso = impl->progreso.get();
    cuentas::ServicioCuentas* s = impl->servicio.get();
    o.Cuentas = [s](const PeticionServicio& p) -> std::optional<RespuestaServicio> {
        // An empty optional marks a path that is not the service's, as opposed to an error answer.
        if (!cuentas::ServicioCuentas::EsRuta(p.Ruta)) return std::nullopt;
        cuentas::RespuestaCuentas r = s->Atender(p.Metodo, p.Ruta, p.Cuerpo, p.Origen);
        return RespuestaServicio{r.Estado, std::move(r.Cuerpo), std::move(r.Tipo)};
    };
    return true;
#else
    (void)o;
    (void)error;
    return true;
#endif
}

bool EnlaceCuentas::Activo() const {
#if defined(TARVOK_CUENTAS)
    return impl->servicio != nullptr;
#else
    return false;
#endif
}

} // namespace servidor
