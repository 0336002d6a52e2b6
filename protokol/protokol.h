// SPDX-License-Identifier: MIT
// The world table's wire, as the game's client (svet/) and the score server
// (server/) both speak it, in one place: its paths, its JSON keys, the
// ticket's form, the times a client waits and the bounds of what is sent.
// Nothing of recordings is in it; the lowest layer, which both reach.
// server/openapi.json describes the same for everyone else.
#pragma once

#include <cstddef>
#include <string_view>

// Paths below the server's address.
inline constexpr char cesta_hier[] = "/api/v1/hry";           // POST: a new game, its ticket
inline constexpr char cesta_vysledkov[] = "/api/v1/vysledky"; // POST: a recording; GET: results
inline constexpr char cesta_desat[] = "/desat.txt";           // the top ten as the game's file
inline constexpr char cesta_zdravia[] = "/api/v1/zdravie";
// POST ?od=N: a live game's lines from byte N; GET: the live games; GET
// /ID: one watched, as Server-Sent Events.
inline constexpr char cesta_zivych[] = "/api/v1/zive";
inline constexpr char cesta_desiatky[] = "/api/v1/desat"; // the top ten as JSON
inline constexpr char cesta_hracov[] = "/api/v1/hraci";   // + "/" + a player's public id
// Today's board; + "/YYYY-MM-DD" a day's, + "/desat.txt" its top ten.
inline constexpr char cesta_dennych[] = "/api/v1/denne";
inline constexpr char cesta_metrik[] = "/metrics";
inline constexpr char cesta_popisu[] = "/api/v1/openapi.json";

// The keys of its JSON.
inline constexpr char kluc_listka[] = "listok", kluc_seedu[] = "seed",
                      kluc_platnosti[] = "plati_do", kluc_nahravky[] = "nahravka", kluc_id[] = "id",
                      kluc_poradia[] = "poradie", kluc_spolu[] = "spolu", kluc_chyby[] = "chyba",
                      kluc_mena[] = "meno", kluc_dni[] = "dni", kluc_penazi[] = "penazi",
                      kluc_dlzky[] = "dlzka", kluc_hier[] = "hry", kluc_zaciatku[] = "zaciatok",
                      kluc_posledne[] = "posledne", kluc_dna[] = "den", kluc_ostava[] = "ostava",
                      kluc_divakov[] = "divaci", kluc_opustenej[] = "opustena", kluc_casu[] = "cas",
                      kluc_kluca[] = "kluc", kluc_hraca[] = "hrac",
                      kluc_obsadene[] = "meno_obsadene", kluc_dennej[] = "denna",
                      kluc_serie[] = "seria", kluc_hry[] = "hra", kluc_otvori[] = "otvori";
// The answer to a live game's batch: how many watch it on that server.
inline constexpr char hlavicka_divakov[] = "X-Divaci";

// A ticket: the server hands out 32 lowercase hex digits (128 random bits);
// a client takes 1 to 64 of them, since it goes into a header line and
// must hold nothing that could end it.
inline constexpr size_t dlzka_listka = 32, najviac_listka = 64;
inline bool listok_klienta(std::string_view l) {
    return !l.empty() && l.size() <= najviac_listka &&
           l.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}
inline bool listok_servera(std::string_view l) {
    return l.size() == dlzka_listka && listok_klienta(l);
}

// How long a client waits: to connect, and for a whole request and its
// answer, however slowly its bytes come.
inline constexpr int sekund_spojenia = 5, sekund_poziadavky = 20;

// The largest body a server reads (a recording of the longest game the
// core plays, as JSON), and the largest answer a client reads.
inline constexpr size_t najviac_tela = 4 << 20, najviac_odpovede = 1 << 20;
