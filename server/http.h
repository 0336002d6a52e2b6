// SPDX-License-Identifier: MIT
// HTTP/1.1 on an event loop: a few threads hold every connection, however
// slow or idle, at the cost of a socket and a little memory; a request is
// handed to a worker only once it has come whole. Each request and each
// answer has a deadline of its own, kept-alive connections a short idle
// time, and the connections in all and from one address a cap.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A request as it came, its target decoded.
struct Ziadost {
    std::string metoda;                           // "GET", "HEAD", "POST", …
    std::string cesta;                            // decoded, without its query
    std::map<std::string, std::string> parametre; // the query, decoded
    std::map<std::string, std::string> hlavicky;  // by lowercase name
    std::string telo;
    std::string adresa;   // the client's address
    std::string odkial;   // where it is from, as the limits count it (`odkial`)
    bool privela = false; // its body was over the bound, and was not read
    std::string hlavicka(const std::string &meno) const {
        const auto i = hlavicky.find(meno);
        return i == hlavicky.end() ? std::string() : i->second;
    }
};

// Bytes made once and never changed: one copy goes to every stream that
// sends them.
using Kus = std::shared_ptr<const std::string>;

// An answer that goes on after its head, as Server-Sent Events do: `pis`
// queues pieces for the client from any thread, never waiting (false once
// the client is gone or has let its buffer fill: it is then dropped),
// `zavri` ends the answer once what is queued is written, and `zije` is
// false once the client has gone (closed its end, or been dropped) or the
// answer has ended.
struct Prud {
    std::function<bool(std::vector<Kus>)> pis;
    std::function<void()> zavri;
    std::function<bool()> zije;
};

// A body that is bytes of an open file, read as they are written: an
// answer holds a piece of it at a time, however large the file. The file
// is closed with the last copy of it.
struct ZoSuboru {
    std::shared_ptr<const int> fd;
    uint64_t od = 0, dlzka = 0;
};

struct Odpoved {
    int kod = 200;
    std::string druh; // Content-Type; none when empty
    std::string telo;
    std::vector<std::pair<std::string, std::string>> hlavicky;
    bool zavriet = false; // the connection ends after it
    // Set: the answer is a stream, begun (on a worker) once its head is
    // written; the connection ends with it.
    std::function<void(const Prud &)> prud;
    std::optional<ZoSuboru> subor; // set: the body, in place of `telo`
};

// What the loop serves: whether a request may have a body (asked once its
// head has come), the answer (on a worker, which may block), the answer to
// a request the loop refuses itself, and a line after each answer written.
class Aplikacia {
  public:
    virtual ~Aplikacia() = default;
    virtual bool berie_telo(const Ziadost &q) = 0;
    virtual void obsluz(Ziadost &q, Odpoved &o) = 0;
    virtual Odpoved chyba(int kod, const std::string &preco) = 0;
    virtual void zapis(const Ziadost &q, const Odpoved &o) = 0;
    // What the application does every few seconds, from beside the loop.
    virtual void chvila() = 0;
};

struct Hranice {
    double sekund_ziadosti = 10;    // head and body of one request, from its first byte
    double sekund_odpovede = 10;    // one answer written
    double sekund_necinnosti = 5;   // a kept-alive connection waiting for its next request
    size_t spojeni = 16384;         // open connections in all (the files allowed bound it too)
    size_t na_adresu = 64;          // open connections from one address
    size_t najviac_hlavy = 16384;   // the request line and headers
    size_t najviac_tela = 4 << 20;  // a body
    int vlakien = 2;                // threads of the loop
    int pracovnikov = 32;           // workers, for answers that block
    size_t najviac_prudu = 1 << 20; // bytes a stream's client may leave unread
    double sekund_ticha = 15;       // a stream's comment line, when nothing else came
};

// Listens on `hostitel`:`port` (0: any free one), tells `pocuva` the port,
// and serves until one of `signaly` comes (then stops taking connections
// and lets the answers under way finish, for a few seconds at most). The
// exit status: 0 once stopped, 1 when it could not listen.
int sluz_http(const std::string &hostitel, long long port, const Hranice &h, Aplikacia &app,
              const std::function<void(int)> &pocuva, const sigset_t &signaly);

// The key of a client's address for its limits: an IPv6 client by its /64
// (one network, which its owner fills with addresses at will), IPv4 and
// IPv4-mapped addresses as they are.
std::string odkial(const std::string &adresa);

// %XX decoded (and '+' as a space where `plus`); a bad escape left as it is.
std::string dekoduj(std::string_view s, bool plus);
