// SPDX-License-Identifier: MIT
// The score server's HTTP API, version 1: games handed out as tickets,
// recordings replayed by the game's own code before they are ranked, the
// world top ten, health and metrics. Described by server/openapi.json.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/databaza.h"
#include "server/http.h"

struct Nastavenie {
    int64_t platnost = 24 * 3600;   // seconds a ticket counts
    int za_minutu = 60;             // tickets, and submissions, an address may ask a minute; 0: any
    int podiel = 75;                // percent of the cores replays may keep busy, on average
    int zivych = 4;                 // games in progress an address may hold at once; 0: any
    std::string web;                // the page's folder, served from the same origin; empty: none
    std::function<int64_t()> teraz; // Unix seconds; the system clock when empty
    std::function<void(const std::string &)> hlas; // a line a request, for the operator
};

// Every endpoint on `db`, with the limits of `n`, as the loop serves it.
std::unique_ptr<Aplikacia> api(std::shared_ptr<Databaza> db, Nastavenie n);

// The routes it answers, each as its method and path ("{id}" where a
// number goes), in the order they are looked at.
std::vector<std::pair<std::string, std::string>> trasy_api();
