// SPDX-License-Identifier: MIT
#include "svet/svet.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

#include "konzola/hlasky.h"
#include "protokol/protokol.h"
#include "svet/json.h"

namespace {

struct Pripojenie {
    Siet siet;
    Sklad zaloha;
    std::function<void(const Zlyhanie &)> hlas;
    Odklad odklad;
    std::function<std::string()> kluc; // the player's key for this server; empty: none
    std::string listok;                // the game's ticket; empty: none was had
    std::string den; // the day of a day's journey, "YYYY-MM-DD"; empty: the world's
    long long plati_do = 0;
    std::optional<Zlyhanie> chyba; // the first failure
    bool zalozny = false;
    std::optional<Miesto> miesto; // the rank beyond the ten, and a name taken, below the table
    std::string kde;              // where the journey is kept until the world has it
    std::string chyba_odkladu;
    // The live game, beside the game: its lines so far, how many bytes of
    // them the server holds, its ticket once had, and whether it has ended
    // (its recording handed over, or the server refused it for good).
    struct Ziva {
        std::mutex m;
        std::string riadky, listok;
        int64_t poslane = 0, od = 0; // held by the server; the batch in flight's start
        bool koniec = false;
    } ziva;
};

// A day as the server names it, YYYY-MM-DD: nothing a path could take as more.
bool datum(const std::string &d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    for (size_t i = 0; i < d.size(); ++i)
        if (i != 4 && i != 7 && (d[i] < '0' || d[i] > '9')) return false;
    return true;
}

// Why an answer is not the one wanted: the reason the server gave, if any,
// cut short and with nothing in it a terminal would take as a command.
std::string preco(const Odozva &o) {
    if (o.kod == 0) return o.chyba;
    std::string r = "HTTP " + std::to_string(o.kod);
    if (const auto e = retazec(citaj_json(o.telo), kluc_chyby))
        r += ": " + bez_riadiacich(e->substr(0, 200));
    return r;
}

// An answer, as it went: asked once or twice, and waited for how long.
struct Vybavena {
    Odozva o;
    int pokusy = 1;
};

Zlyhanie zlyhanie(const Vybavena &v) {
    return {v.o.kod, v.pokusy, v.o.ms, preco(v.o)};
}
// An answer that came, but is not what was asked for.
Zlyhanie nezrozumitelna(const Vybavena &v, std::string preco) {
    return {-1, v.pokusy, v.o.ms, std::move(preco)};
}

void zlyhaj(Pripojenie &s, const Zlyhanie &z) {
    if (!s.chyba) {
        s.chyba = z;
        if (s.hlas) s.hlas(z);
    }
    s.zalozny = true;
}

// Sent once more when there was no answer or the server asked to come back:
// a ticket counts once, so a submission that did arrive is found as such.
Vybavena posli(Pripojenie &s, Poziadavka p) {
    Vybavena v{s.siet(p)};
    if (v.o.kod == 0 || v.o.kod == 503) {
        p.uz_ms = v.o.ms;
        Odozva druha = s.siet(p);
        druha.ms += v.o.ms;
        v = {std::move(druha), 2};
    }
    return v;
}

// The world top ten; or none, and why not in `z`.
std::optional<Tabulka> desat(Pripojenie &s, Zlyhanie &z) {
    const std::string cesta =
        s.den.empty() ? std::string(cesta_desat) : cesta_dennych + ("/" + s.den) + cesta_desat;
    const Vybavena v = posli(s, {"GET", cesta, "", "", "", 0});
    if (v.o.kod == 200 && v.o.telo.size() == dlzka_suboru) return z_obrazu(v.o.telo);
    z = v.o.kod == 200 ? nezrozumitelna(v, hlaska("the world table is not %zu bytes", dlzka_suboru))
                       : zlyhanie(v);
    return std::nullopt;
}

// How a submission ended: ranked, taken without its rank known, refused
// for good, or not had by the world (no answer, the server's trouble).
struct Odovzdanie {
    enum class Ako { zaradena, vzata, odmietnuta, nedostupna } ako;
    std::optional<int64_t> miesto;
    std::optional<Zlyhanie> z;
    bool bez_mena = false; // ranked, but its name is another player's
};

Odovzdanie odovzdaj(Pripojenie &s, const std::string &nahravka) {
    using Ako = Odovzdanie::Ako;
    const Vybavena v =
        posli(s, {"POST", cesta_vysledkov, "text/plain; charset=utf-8", s.listok, nahravka, 0});
    const Hodnota j = citaj_json(v.o.telo);
    // A day's journey handed over later is shown on its day's table.
    if (const auto d = retazec(j, kluc_dna); d && datum(*d)) s.den = *d;
    if (v.o.kod == 201) {
        if (auto m = cislo(j, kluc_poradia))
            return {Ako::zaradena, m, {}, pravda(j, kluc_obsadene).value_or(false)};
        // Taken, most likely: kept all the same, since sent again it is
        // found by its 409.
        return {Ako::nedostupna, {}, nezrozumitelna(v, hl("the server's answer is not a result"))};
    }
    if (v.o.kod == 409 && cislo(j, kluc_id)) {
        // Its own recording, taken at the first sending whose answer was lost.
        const Vybavena r = posli(
            s, {"GET", std::string(cesta_vysledkov) + "/" + std::to_string(*cislo(j, kluc_id)), "",
                "", "", 0});
        const Hodnota k = citaj_json(r.o.telo);
        if (const auto d = retazec(k, kluc_dna); d && datum(*d)) s.den = *d;
        if (auto m = cislo(k, kluc_poradia); r.o.kod == 200 && m) return {Ako::zaradena, m, {}};
        return {Ako::vzata, {}, zlyhanie(r)};
    }
    // A server in trouble, or one that wants the client to wait, may take
    // it later; anything else it never will.
    const bool neskor = v.o.kod == 0 || v.o.kod >= 500 || v.o.kod == 429 || v.o.kod == 408;
    return {neskor ? Ako::nedostupna : Ako::odmietnuta, {}, zlyhanie(v)};
}

// The rank beyond the ten, and of how many; none within the ten, unless
// the result's name was another's.
std::optional<Miesto> mimo_desiatky(Pripojenie &s, const Odovzdanie &o) {
    const int64_t miesto = o.miesto.value_or(0);
    if (miesto <= 10) return o.bez_mena ? std::optional<Miesto>(Miesto{0, 0, true}) : std::nullopt;
    const std::string zoznam =
        s.den.empty() ? std::string(cesta_vysledkov) : cesta_dennych + ("/" + s.den);
    const Vybavena v = posli(s, {"GET", zoznam + "?kolko=1", "", "", "", 0});
    const auto spolu = cislo(citaj_json(v.o.telo), kluc_spolu);
    return Miesto{miesto, spolu.value_or(miesto), o.bez_mena};
}

// A failure for the person running the program, with the real time waited.
std::string povedz(const Zlyhanie &z) {
    if (z.pokusy < 2) return z.preco;
    const long long s = z.ms / 1000;
    return s > 0 ? hlaska("%s (asked twice, %lld s in all)", z.preco.c_str(), s)
                 : hlaska("%s (asked twice)", z.preco.c_str());
}

// A live game is its header and reads: the table its end shows is the
// world's, which the server adds to what it holds once it has ranked it.
bool zivy(const std::string &riadok) {
    return !riadok.starts_with("t ") && !riadok.starts_with("u ") && !riadok.starts_with("z ");
}

} // namespace

std::string riadok_listka(const std::string &listok) {
    return "l " + listok + "\n";
}

namespace {

// The world at a score server.
class Svetovy final : public Svet {
    std::shared_ptr<Pripojenie> st;
    Siet siet_zivych;
    Prudy prudy;
    long long dalsia_z_desiatky = 0; // which of the ten a watcher is shown next

  public:
    Svetovy(std::shared_ptr<Pripojenie> st, Siet zive, Prudy prudy)
        : st(std::move(st)), siet_zivych(std::move(zive)), prudy(std::move(prudy)) {}
    std::string novy(uint32_t &seed, bool denna) override {
        // The player's key goes in the body alone: never in an address a
        // log could keep. A day's journey is a player's, or none.
        const std::string k = st->kluc ? st->kluc() : std::string();
        if (denna && k.empty()) {
            zlyhaj(*st,
                   {-1, 1, 0, hl("a day's journey is a player's, and no player's key is kept")});
            return st->chyba->preco;
        }
        std::string telo;
        if (denna) telo = std::string("{\"") + kluc_dennej + "\": true, ";
        if (!k.empty())
            telo += std::string(denna ? "\"" : "{\"") + kluc_kluca + "\": \"" + k + "\"}";
        const Vybavena v = posli(*st, {"POST", cesta_hier, "application/json", "", telo, 0});
        const Hodnota j = citaj_json(v.o.telo);
        const auto n = cislo(j, kluc_seedu);
        std::string l = retazec(j, kluc_listka).value_or("");
        const std::string d = retazec(j, kluc_dna).value_or("");
        if (v.o.kod != 201) {
            zlyhaj(*st, zlyhanie(v));
        } else if (!n || *n < 0 || *n > 0xFFFFFFFFLL || !listok_klienta(l) ||
                   (denna && !datum(d))) {
            zlyhaj(*st, nezrozumitelna(v, hl("the server's answer is not a ticket")));
        } else {
            st->den = denna ? d : std::string();
            st->listok = std::move(l);
            st->plati_do = cislo(j, kluc_platnosti).value_or(0);
            {
                std::lock_guard z(st->ziva.m);
                st->ziva.listok = st->listok;
            }
            seed = static_cast<uint32_t>(*n);
            return std::string();
        }
        return st->chyba->preco;
    }
    Sklad sklad(std::function<std::string()> nahravka) override {
        Sklad s;
        s.over = [] { return std::string(); };
        s.nacitaj = [st = st](bool len_citat) {
            if (!st->zalozny && !st->listok.empty()) {
                Zlyhanie z;
                if (auto t = desat(*st, z)) {
                    Nacitanie n;
                    n.ok = true;
                    n.t = *t;
                    return n;
                }
                zlyhaj(*st, z);
            }
            st->zalozny = true;
            return st->zaloha.nacitaj(len_citat);
        };
        s.uprav = [st = st, nahravka](Tabulka &t, const Zmena &zmen) {
            if (st->listok.empty()) return st->zaloha.uprav(t, zmen);
            {
                std::lock_guard z(st->ziva.m); // the whole recording ends the live game
                st->ziva.koniec = true;
            }
            // Kept before it is sent: neither a failure nor a kill while
            // it goes loses the journey.
            const std::string n = nahravka();
            if (st->odklad.uloz)
                st->kde = st->odklad.uloz(n + riadok_listka(st->listok), st->chyba_odkladu);
            if (!st->zalozny) {
                const Odovzdanie o = ::odovzdaj(*st, n);
                if (o.ako != Odovzdanie::Ako::nedostupna && !st->kde.empty()) {
                    st->odklad.zmaz(st->kde);
                    st->kde.clear();
                }
                if (o.ako == Odovzdanie::Ako::zaradena) {
                    // The world's ten as they are now, the result among them
                    // when it is one of them; else as loaded, with it put in.
                    Zlyhanie z; // ranked: a failed look after it is no failure
                    if (auto f = desat(*st, z)) {
                        t = *f;
                    } else {
                        zmen(t);
                    }
                    st->miesto = mimo_desiatky(*st, o);
                    return std::string();
                }
                zlyhaj(*st, *o.z);
            }
            // The world did not take it: the platform's own table keeps it.
            return st->zaloha.uprav(t, zmen);
        };
        s.miesto = [st = st] { return st->miesto; };
        return s;
    }
    std::string listok() const override { return st->listok; }
    std::string den() const override { return st->den; }
    void pokracuj(const std::string &listok, const std::string &nahravka,
                  const std::string &den) override {
        st->listok = listok;
        st->den = datum(den) ? den : std::string();
        std::lock_guard z(st->ziva.m);
        st->ziva.listok = listok;
        st->ziva.riadky.clear();
        for (size_t i = 0; i < nahravka.size();) {
            const size_t k = std::min(nahravka.find('\n', i), nahravka.size() - 1) + 1;
            if (const std::string r = nahravka.substr(i, k - i); zivy(r)) st->ziva.riadky += r;
            i = k;
        }
    }
    // The live game's lines, kept whether this platform sends them itself
    // (`posli_zive`) or asks for each batch and hands back its answer.
    void riadok(const std::string &r) override {
        if (!zivy(r)) return;
        std::lock_guard z(st->ziva.m);
        st->ziva.riadky += r;
    }
    bool davka(std::string &cesta, std::string &listok, std::string &telo) override {
        Pripojenie::Ziva &z = st->ziva;
        std::lock_guard k(z.m);
        // A game is sent from its first read: a page merely opened, or a
        // game that never got an answer, is no game being played.
        if (z.koniec || z.listok.empty() || z.poslane >= static_cast<int64_t>(z.riadky.size()) ||
            z.riadky.find("\nv ") == std::string::npos)
            return false;
        listok = z.listok;
        z.od = z.poslane;
        cesta = std::string(cesta_zivych) + "?od=" + std::to_string(z.od);
        telo = z.riadky.substr(static_cast<size_t>(z.od));
        return true;
    }
    bool prijata(int kod, const std::string &telo) override {
        Pripojenie::Ziva &z = st->ziva;
        const Hodnota j = citaj_json(telo);
        const auto dlzka = cislo(j, kluc_dlzky);
        std::lock_guard k(z.m);
        if (kod == 200 && dlzka) {
            z.poslane = std::max(z.poslane, *dlzka);
        } else if (kod == 409 && dlzka && j[kluc_chyby] && *dlzka >= 0 && *dlzka < z.od &&
                   *dlzka <= static_cast<int64_t>(z.riadky.size())) {
            z.poslane = *dlzka; // it holds less than thought: from there again
        } else if (kod >= 400 && kod < 500 && kod != 429) {
            z.koniec = true; // refused for good: the game goes on unwatched
        }
        return !z.koniec;
    }
    // Sent by this platform itself, where it has a client for it: false
    // once nothing more will be sent (at once where it has none).
    bool posli_zive() override {
        if (!siet_zivych) return false;
        std::string cesta, listok, telo;
        if (!davka(cesta, listok, telo)) {
            std::lock_guard k(st->ziva.m);
            return !st->ziva.koniec;
        }
        const Odozva o = siet_zivych({"POST", cesta, "text/plain; charset=utf-8", listok, telo, 0});
        return prijata(o.kod, o.telo);
    }
    std::string zive(std::vector<ZivaHra> &hry) override {
        const Vybavena v = posli(*st, {"GET", cesta_zivych, "", "", "", 0});
        if (v.o.kod != 200) return povedz(zlyhanie(v));
        const Hodnota j = citaj_json(v.o.telo);
        const std::vector<Hodnota> *p = pole(j, kluc_hier);
        if (!p) return povedz(nezrozumitelna(v, hl("the server's answer is not a list of games")));
        for (const Hodnota &x : *p)
            hry.push_back({cislo(x, kluc_id).value_or(0), cislo(x, kluc_dna).value_or(0),
                           cislo(x, kluc_ostava).value_or(0), cislo(x, kluc_divakov).value_or(0)});
        return std::string();
    }
    std::string z_desiatky(std::string &nahravka) override {
        const Vybavena v = posli(*st, {"GET", cesta_desiatky, "", "", "", 0});
        if (v.o.kod != 200) return povedz(zlyhanie(v));
        const Hodnota j = citaj_json(v.o.telo); // what `p` points into
        const std::vector<Hodnota> *p = pole(j, "desat");
        if (!p)
            return povedz(nezrozumitelna(v, hl("the server's answer is not the world top ten")));
        if (p->empty()) return hl("the world top ten is empty");
        const auto id = cislo((*p)[static_cast<size_t>(dalsia_z_desiatky++) % p->size()], kluc_id);
        if (!id)
            return povedz(nezrozumitelna(v, hl("the server's answer is not the world top ten")));
        const Vybavena n = posli(
            *st, {"GET", std::string(cesta_vysledkov) + "/" + std::to_string(*id) + "/nahravka", "",
                  "", "", 0});
        if (n.o.kod != 200) return povedz(zlyhanie(n));
        nahravka = n.o.telo;
        return std::string();
    }
    Sledovanie sleduj(long long id) override {
        if (!prudy)
            return [](std::string &, std::string &, std::string &chyba) {
                chyba = hl("this build can't follow a game");
                return false;
            };
        // The events as they come; a stream broken before the game's end
        // is opened again from the last byte had, for as long as a
        // kept-alive stream would wait for its server (a failed opening
        // takes a second at least), and given up at once when the
        // server says the game is not there to follow.
        struct Stav {
            Kusy kusy;
            std::string buf;
            long long mam = 0;
            int znova = 0;
            bool koniec = false;
            std::string data_konca, chyba;
        };
        auto s = std::make_shared<Stav>();
        const std::string cesta = std::string(cesta_zivych) + "/" + std::to_string(id);
        s->kusy = prudy(cesta);
        return [s, prudy = prudy, cesta](std::string &riadky, std::string &koniec,
                                         std::string &chyba) {
            riadky.clear();
            while (!s->koniec) {
                for (size_t k; (k = s->buf.find("\n\n")) != std::string::npos;) {
                    const std::string e = s->buf.substr(0, k + 1);
                    s->buf.erase(0, k + 2);
                    const bool konci = e.starts_with("event: koniec\n");
                    for (size_t i = 0; i < e.size();) {
                        const size_t j = e.find('\n', i);
                        const std::string r = e.substr(i, j - i);
                        if (r.starts_with("data: ")) {
                            if (konci)
                                s->data_konca = r.substr(6);
                            else
                                riadky += r.substr(6) + "\n";
                        } else if (r.starts_with("id: ")) {
                            s->mam = std::atoll(r.c_str() + 4);
                        }
                        i = j + 1;
                    }
                    if (konci) {
                        s->koniec = true;
                        break;
                    }
                }
                if (!riadky.empty()) return true;
                if (s->koniec) break;
                std::string kus, preco;
                if (s->kusy(kus, preco)) {
                    // An event is at most a recording's worth of lines.
                    if (s->buf.size() + kus.size() > 2 * najviac_tela) {
                        s->chyba = hl("an event over the bound of a recording");
                        s->koniec = true;
                        break;
                    }
                    s->buf += kus;
                    s->znova = 0;
                    continue;
                }
                const bool nie_je = preco.starts_with("HTTP 4") && preco != "HTTP 429";
                if (nie_je || ++s->znova > pokusov_sledovania) {
                    s->chyba = preco;
                    s->koniec = true;
                    break;
                }
                s->buf.clear();
                s->kusy = prudy(cesta + "?od=" + std::to_string(s->mam));
            }
            koniec = s->data_konca;
            chyba = s->chyba;
            return false;
        };
    }
    std::string chyba() const override { return st->chyba ? povedz(*st->chyba) : std::string(); }
    std::string odlozena() const override { return st->kde; }
    long long plati_do() const override { return st->plati_do; }
    std::string chyba_odkladu() const override { return st->chyba_odkladu; }
    std::string odovzdaj(const std::string &nahravka, const std::string &listok,
                         std::optional<Tabulka> &t, std::optional<Miesto> &miesto) override {
        if (!listok_klienta(listok)) return hl("not a ticket of this game's servers");
        st->listok = listok;
        const Odovzdanie o = ::odovzdaj(*st, nahravka);
        if (o.ako == Odovzdanie::Ako::zaradena || o.ako == Odovzdanie::Ako::vzata) {
            Zlyhanie z; // taken: a failed look after it is no failure
            t = desat(*st, z);
            miesto = mimo_desiatky(*st, o);
            return std::string();
        }
        zlyhaj(*st, *o.z);
        return povedz(*o.z);
    }
};

} // namespace

std::unique_ptr<Svet> svet(Siet siet, Sklad zaloha, std::function<void(const Zlyhanie &)> hlas,
                           Odklad odklad, Siet zive, Prudy prudy,
                           std::function<std::string()> kluc) {
    auto st = std::make_shared<Pripojenie>();
    st->kluc = std::move(kluc);
    st->siet = std::move(siet);
    st->zaloha = std::move(zaloha);
    st->hlas = std::move(hlas);
    st->odklad = std::move(odklad);
    return std::make_unique<Svetovy>(std::move(st), std::move(zive), std::move(prudy));
}
