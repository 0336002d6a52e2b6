// SPDX-License-Identifier: MIT
#include "svet/svet.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

using json = nlohmann::json;

struct Pripojenie {
    Siet siet;
    Sklad zaloha;
    std::function<void(const std::string &)> oznam;
    std::string listok; // the game's ticket; empty: none was had
    std::string chyba;  // the first failure
    bool zalozny = false;
    std::string pod; // the rank beyond the ten, below the table
};

// Why an answer is not the one wanted: the reason the server gave, if any,
// cut short and with nothing in it a terminal would take as a command.
std::string preco(const Odpoved &o) {
    if (o.kod == 0) return o.chyba;
    const json j = json::parse(o.telo, nullptr, false);
    std::string r = "HTTP " + std::to_string(o.kod);
    if (j.is_object() && j.contains("chyba") && j["chyba"].is_string()) {
        r += ": " + bez_riadiacich(j["chyba"].get<std::string>().substr(0, 200));
    }
    return r;
}

void zlyhaj(Pripojenie &s, const std::string &e) {
    if (s.chyba.empty()) {
        s.chyba = e;
        if (s.oznam) s.oznam(e);
    }
    s.zalozny = true;
}

// Sent once more when there was no answer or the server asked to come back:
// a ticket counts once, so a submission that did arrive is found as such.
Odpoved posli(Pripojenie &s, const Poziadavka &p) {
    Odpoved o = s.siet(p);
    if (o.kod == 0 || o.kod == 503) o = s.siet(p);
    return o;
}

// The world top ten; or none, and why not in `e`.
std::optional<Tabulka> desat(Pripojenie &s, std::string &e) {
    const Odpoved o = posli(s, {"GET", "/desat.txt", "", "", ""});
    if (o.kod == 200 && o.telo.size() == dlzka_suboru) return z_obrazu(o.telo);
    e = o.kod == 200 ? "the world table is not " + std::to_string(dlzka_suboru) + " bytes"
                     : preco(o);
    return std::nullopt;
}

// A number of the answer's JSON object, or none.
std::optional<int64_t> cislo(const json &j, const char *k) {
    if (!j.is_object() || !j.contains(k) || !j[k].is_number_integer()) return std::nullopt;
    return j[k].get<int64_t>();
}

// The submission: the result's rank, or none (the failure kept).
std::optional<int64_t> odovzdaj(Pripojenie &s, const std::string &nahravka) {
    const Odpoved o =
        posli(s, {"POST", "/api/v1/vysledky", "text/plain; charset=utf-8", s.listok, nahravka});
    const json j = json::parse(o.telo, nullptr, false);
    if (o.kod == 201) {
        if (auto m = cislo(j, "poradie")) return m;
    } else if (o.kod == 409 && cislo(j, "id")) {
        // Its own recording, taken at the first sending whose answer was lost.
        const Odpoved r =
            posli(s, {"GET", "/api/v1/vysledky/" + std::to_string(*cislo(j, "id")), "", "", ""});
        if (auto m = cislo(json::parse(r.telo, nullptr, false), "poradie"); r.kod == 200 && m)
            return m;
        zlyhaj(s, preco(r));
        return std::nullopt;
    }
    zlyhaj(s, o.kod == 201 ? "the server's answer is not a result" : preco(o));
    return std::nullopt;
}

} // namespace

Svet svet(Siet siet, Sklad zaloha, std::function<void(const std::string &)> oznam) {
    auto st = std::make_shared<Pripojenie>();
    st->siet = std::move(siet);
    st->zaloha = std::move(zaloha);
    st->oznam = std::move(oznam);
    Svet sv;
    sv.novy = [st](uint32_t &seed) {
        const Odpoved o = posli(*st, {"POST", "/api/v1/hry", "application/json", "", ""});
        const json j = json::parse(o.telo, nullptr, false);
        const auto n = cislo(j, "seed");
        if (o.kod != 201 || !n || *n < 0 || *n > 0xFFFFFFFFLL || !j.contains("listok") ||
            !j["listok"].is_string()) {
            zlyhaj(*st, o.kod == 201 ? "the server's answer is not a ticket" : preco(o));
            return st->chyba;
        }
        st->listok = j["listok"];
        // A ticket goes into a header: nothing in it may end the line.
        if (st->listok.empty() || st->listok.size() > 64 ||
            st->listok.find_first_not_of("0123456789abcdef") != std::string::npos) {
            st->listok.clear();
            zlyhaj(*st, "the server's answer is not a ticket");
            return st->chyba;
        }
        seed = static_cast<uint32_t>(*n);
        return std::string();
    };
    sv.sklad = [st](std::function<std::string()> nahravka) {
        Sklad s;
        s.over = [] { return std::string(); };
        s.kazdy = true;
        s.nacitaj = [st](bool len_citat) {
            if (!st->zalozny && !st->listok.empty()) {
                std::string e;
                if (auto t = desat(*st, e)) {
                    Nacitanie n;
                    n.ok = true;
                    n.t = *t;
                    return n;
                }
                zlyhaj(*st, e);
            }
            st->zalozny = true;
            return st->zaloha.nacitaj(len_citat);
        };
        s.uprav = [st, nahravka](Tabulka &t, const Zmena &zmen) {
            if (!st->zalozny) {
                if (const auto miesto = odovzdaj(*st, nahravka())) {
                    // The world's ten as they are now, the result among them
                    // when it is one of them; else as loaded, with it put in.
                    std::string e; // ranked: a failed look after it is no failure
                    if (auto f = desat(*st, e)) {
                        t = *f;
                    } else {
                        zmen(t);
                    }
                    if (*miesto > 10) {
                        const Odpoved o =
                            posli(*st, {"GET", "/api/v1/vysledky?kolko=1", "", "", ""});
                        const auto spolu = cislo(json::parse(o.telo, nullptr, false), "spolu");
                        char r[160];
                        std::snprintf(r, sizeof r,
                                      "           Vo svete si na %lld. mieste z %lld "
                                      "cestovateľov.\n\n",
                                      static_cast<long long>(*miesto),
                                      static_cast<long long>(spolu.value_or(*miesto)));
                        st->pod = r;
                    }
                    return std::string();
                }
            }
            // The world did not take it: the platform's own table keeps it.
            return st->zaloha.uprav(t, zmen);
        };
        s.pod_tabulkou = [st] { return st->pod; };
        return s;
    };
    sv.chyba = [st] { return st->chyba; };
    return sv;
}
