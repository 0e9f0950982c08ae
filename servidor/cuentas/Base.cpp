// The two databases behind Base: SQLite with a cache of prepared statements, and PostgreSQL through libpq.
#include "servidor/cuentas/Base.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace cuentas {

// Only the first cell matters here: no rows, a null cell (MAX over an empty table gives one) and
// text that does not start with a number all yield porDefecto. A failing statement still throws
// ErrorBase, because the query runs outside the try.
int64_t Base::Entero(const std::string& sql, const std::vector<Valor>& parametros, int64_t porDefecto) {
    Filas f = Consultar(sql, parametros);
    if (f.empty() || f[0].empty() || !f[0][0]) return porDefecto;
    try {
        return std::stoll(*f[0][0]);
    } catch (const std::exception&) {
        return porDefecto;
    }
}

namespace {

// --- SQLite ---
// A file's write-ahead log is copied back into the database by a thread of its own, once a second, so the
// disk flush of that copy never lands inside a request (requests then only append to the log).
class Volcado {
public:
    // If the file cannot be opened, no thread starts and db stays null; Activo then tells the
    // owner to keep SQLite's own checkpoints.
    explicit Volcado(const std::string& ruta) {
        if (sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            // A failed open may still hand back a handle, which has to be closed; closing null
            // does nothing.
            sqlite3_close(db);
            db = nullptr;
            return;
        }
        sqlite3_busy_timeout(db, 1000);
        hilo = std::thread([this] {
            std::unique_lock<std::mutex> lock(m);
            while (!parar) {
                // The wait ends after a second, on the destructor's notify, or spuriously; an
                // early wake costs only an early copy, since parar is read again.
                cv.wait_for(lock, std::chrono::seconds(1));
                if (parar) break;
                // The mutex is free during the copy, so the destructor can set parar meanwhile;
                // the loop condition sees it once the lock is back.
                lock.unlock();
                // A passive checkpoint copies what it can without waiting for readers or writers,
                // and what is left over goes with a later turn.
                sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
                lock.lock();
            }
        });
    }
    // The order matters: parar is set under the mutex so the wake-up is not missed, and the
    // connection closes only after the join, because the thread uses it until then.
    ~Volcado() {
        {
            std::lock_guard<std::mutex> lock(m);
            parar = true;
        }
        cv.notify_all();
        if (hilo.joinable()) hilo.join();
        if (db) sqlite3_close(db);
    }
    bool Activo() const { return db != nullptr; }

private:
    sqlite3* db = nullptr; // a connection of its own
    std::thread hilo;
    std::mutex m; // guards parar
    std::condition_variable cv;
    bool parar = false;
};

class BaseSqlite : public Base {
public:
    // Takes ownership of the open connection, which the destructor closes.
    explicit BaseSqlite(sqlite3* d) : db(d) {}
    ~BaseSqlite() override {
        // The copier's thread and connection end first. The statements go before the connection,
        // as sqlite3_close refuses to close one that still has prepared statements.
        volcado.reset();
        for (auto& [sql, st] : preparadas) sqlite3_finalize(st);
        sqlite3_close(db);
    }
    // Moves the log's copying to its own thread (files only).
    void VolcarAparte(const std::string& ruta) {
        volcado = std::make_unique<Volcado>(ruta);
        // Automatic checkpoints stop only once the copier has its connection; with neither of them
        // the log would grow without end.
        if (volcado->Activo()) Script("PRAGMA wal_autocheckpoint=0");
    }

    Filas Consultar(const std::string& sql, const std::vector<Valor>& parametros) override {
        sqlite3_stmt* st = Preparar(sql);
        // A statement must be reset before it can be bound again, and bindings survive the reset,
        // so they are cleared separately.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        for (size_t i = 0; i < parametros.size(); i++) {
            // Parameters are bound by name because SQLite numbers $ names by first appearance: in
            // "SET x = $2 WHERE id = $1", $2 has index 1. A name used twice shares one index.
            std::string nombre = "$";
            nombre += std::to_string(i + 1);
            int at = sqlite3_bind_parameter_index(st, nombre.c_str());
            if (at == 0) continue; // a parameter the statement does not use
            // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the binding does not
            // depend on the caller's string.
            int r = std::holds_alternative<int64_t>(parametros[i])
                        ? sqlite3_bind_int64(st, at, std::get<int64_t>(parametros[i]))
                        : sqlite3_bind_text(st, at, std::get<std::string>(parametros[i]).data(),
                                            static_cast<int>(std::get<std::string>(parametros[i]).size()),
                                            SQLITE_TRANSIENT);
            if (r != SQLITE_OK) Fallo("bind");
        }
        Filas filas;
        for (;;) {
            int r = sqlite3_step(st);
            if (r == SQLITE_DONE) break;
            if (r != SQLITE_ROW) {
                // The message is copied before another call can replace it, and the statement is
                // reset because it stays in the cache.
                std::string e = sqlite3_errmsg(db);
                sqlite3_reset(st);
                throw ErrorBase("sqlite: " + e);
            }
            Fila f;
            const int n = sqlite3_column_count(st);
            for (int c = 0; c < n; c++) {
                if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                    f.emplace_back(std::nullopt);
                } else {
                    // The length is asked after the text, since column_text does the conversion:
                    // the integer 42 becomes "42", two bytes.
                    const unsigned char* t = sqlite3_column_text(st, c);
                    f.emplace_back(std::string(reinterpret_cast<const char*>(t),
                                               static_cast<size_t>(sqlite3_column_bytes(st, c))));
                }
            }
            filas.push_back(std::move(f));
        }
        sqlite3_reset(st);
        return filas;
    }

    void Script(const std::string& sql) override {
        char* e = nullptr;
        // Statements run in turn up to the first failure; earlier ones stay applied unless the
        // caller has a transaction open. The error text belongs to SQLite, so it is copied and
        // then freed.
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &e) != SQLITE_OK) {
            std::string m = e ? e : "error";
            sqlite3_free(e);
            throw ErrorBase("sqlite: " + m);
        }
    }

    // IMMEDIATE takes the write lock at once, so two writers never both read and then both write.
    void Empezar(bool) override { Script("BEGIN IMMEDIATE"); }
    void Confirmar() override { Script("COMMIT"); }
    void Deshacer() override {
        // Autocommit is off only inside a transaction, so a second call, or one after a failed
        // BEGIN, does nothing. The result is dropped so that nothing is thrown.
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    const char* Nombre() const override { return "sqlite"; }

private:
    sqlite3* db;
    std::map<std::string, sqlite3_stmt*> preparadas; // by statement text; the statements are our own, few
    std::unique_ptr<Volcado> volcado;                // the log's copier, for a file

    // The returned statement belongs to the cache and must not be finalized by the caller. Only
    // the first statement of the text is compiled; several at once go through Script.
    sqlite3_stmt* Preparar(const std::string& sql) {
        auto it = preparadas.find(sql);
        if (it != preparadas.end()) return it->second;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
            Fallo("prepare");
        preparadas[sql] = st;
        return st;
    }

    // Reads the connection's latest error, so it has to be called right after the call that
    // failed.
    [[noreturn]] void Fallo(const char* paso) {
        throw ErrorBase(std::string("sqlite ") + paso + ": " + sqlite3_errmsg(db));
    }
};

// --- PostgreSQL ---
class BasePostgres : public Base {
public:
    explicit BasePostgres(PGconn* c) : conn(c) {}
    ~BasePostgres() override { PQfinish(conn); }

    Filas Consultar(const std::string& sql, const std::vector<Valor>& parametros) override {
        Vivo();
        std::vector<std::string> textos;
        textos.reserve(parametros.size());
        for (const Valor& v : parametros)
            textos.push_back(std::holds_alternative<int64_t>(v) ? std::to_string(std::get<int64_t>(v))
                                                                : std::get<std::string>(v));
        // Pointers are taken only once textos is full: growing it would move the strings and leave
        // earlier pointers dangling.
        std::vector<const char*> punteros;
        for (const std::string& t : textos) punteros.push_back(t.c_str());
        // No parameter types are given, so the server infers them from the statement; the final 0
        // asks for results as text, the same form SQLite's side returns.
        PGresult* r = PQexecParams(conn, sql.c_str(), static_cast<int>(punteros.size()), nullptr,
                                   punteros.empty() ? nullptr : punteros.data(), nullptr, nullptr, 0);
        ExecStatusType e = PQresultStatus(r);
        if (e != PGRES_TUPLES_OK && e != PGRES_COMMAND_OK) {
            // The message lives inside the result, so it is copied before PQclear frees it.
            std::string m = PQresultErrorMessage(r);
            PQclear(r);
            throw ErrorBase("postgresql: " + m);
        }
        Filas filas;
        const int n = PQntuples(r), m = PQnfields(r);
        for (int i = 0; i < n; i++) {
            Fila f;
            for (int c = 0; c < m; c++)
                f.emplace_back(PQgetisnull(r, i, c)
                                   ? std::optional<std::string>()
                                   : std::string(PQgetvalue(r, i, c), static_cast<size_t>(PQgetlength(r, i, c))));
            filas.push_back(std::move(f));
        }
        PQclear(r);
        return filas;
    }

    void Script(const std::string& sql) override {
        Vivo();
        // PQexec takes several statements in one string and returns the last result, which is the
        // failing one after an error, since the server stops there.
        PGresult* r = PQexec(conn, sql.c_str());
        ExecStatusType e = PQresultStatus(r);
        std::string m = PQresultErrorMessage(r);
        PQclear(r);
        if (e != PGRES_COMMAND_OK && e != PGRES_TUPLES_OK) throw ErrorBase("postgresql: " + m);
    }

    void Empezar(bool exclusiva) override {
        Script("BEGIN");
        // Every process that migrates waits here for the one migrating now.
        if (exclusiva) Script("SELECT pg_advisory_xact_lock(771405)");
    }
    void Confirmar() override { Script("COMMIT"); }
    void Deshacer() override {
        // A transaction that has already failed is not idle either, so it is rolled back too. The
        // outcome is not checked, which keeps this from throwing.
        if (PQtransactionStatus(conn) != PQTRANS_IDLE) PQclear(PQexec(conn, "ROLLBACK"));
    }
    const char* Nombre() const override { return "postgresql"; }

private:
    PGconn* conn;

    // A dropped connection is opened again once before the statement; outside a transaction only.
    void Vivo() {
        // PQstatus asks nothing of the server: a drop shows here only after some call has run into
        // it, so that call fails and the next one reconnects.
        if (PQstatus(conn) == CONNECTION_OK) return;
        PQreset(conn);
        if (PQstatus(conn) != CONNECTION_OK) throw ErrorBase(std::string("postgresql: ") + PQerrorMessage(conn));
    }
};

bool EsPostgres(const std::string& d) {
    return d.rfind("postgresql://", 0) == 0 || d.rfind("postgres://", 0) == 0;
}

} // namespace

std::unique_ptr<Base> AbrirBase(const std::string& direccion, std::string& error) {
    if (EsPostgres(direccion)) {
        PGconn* c = PQconnectdb(direccion.c_str());
        if (!c || PQstatus(c) != CONNECTION_OK) {
            // libpq's message names the host and the failure, never the password.
            error = std::string("no se pudo conectar a PostgreSQL: ") + (c ? PQerrorMessage(c) : "sin memoria");
            // A failed connection still returns an object that must be finished; only lack of
            // memory gives null.
            if (c) PQfinish(c);
            return nullptr;
        }
        // Notices (such as "relation already exists, skipping") are not worth a log line each.
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
        return std::make_unique<BasePostgres>(c);
    }
    sqlite3* db = nullptr;
    const std::string ruta = direccion.empty() ? ":memory:" : direccion;
    // NOMUTEX leaves the connection without a lock of its own, so callers must not use it from two
    // threads at once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(ruta.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = std::string("no se pudo abrir la base SQLite: ") + (db ? sqlite3_errmsg(db) : "sin memoria");
        sqlite3_close(db);
        return nullptr;
    }
    auto b = std::make_unique<BaseSqlite>(db);
    try {
        // Another process (or a second server on the same folder) waits for the write lock instead of failing.
        sqlite3_busy_timeout(db, 5000);
        b->Script("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON");
        // Only files get the log and its copier: a second connection to ":memory:" would open a
        // different, empty database.
        if (!direccion.empty()) {
            b->Script("PRAGMA journal_mode=WAL");
            b->VolcarAparte(ruta);
        }
    } catch (const ErrorBase& e) {
        error = e.what();
        return nullptr;
    }
    return b;
}

} // namespace cuentas
