// SPDX-License-Identifier: MIT
// The functions of the page's game that may be on the stack while it waits
// for the browser (input, the table, the network, a pause), one a line, for
// Asyncify to instrument them and nothing else.
//
//   node cakajuce.js MODULE.wasm LIST SOURCE...
//
// MODULE is the page linked with function names and Asyncify told to ignore
// indirect calls; SOURCE are the files that declare the waiting imports
// (EM_ASYNC_JS). Asyncify by itself either instruments every function that
// makes any indirect call, which doubles the page, or none of them, which
// breaks it: the game reaches its console, table and world through ports,
// std::function called indirectly. Here an indirect call may wait when a
// function of its type in the table may, which WebAssembly's typed calls
// make exact enough: a fixpoint over direct calls and typed indirect ones.
'use strict';
const fs = require('fs');

const [modul, zoznam, ...zdroje] = process.argv.slice(2);
if (!zoznam) {
  console.error('usage: node cakajuce.js MODULE.wasm LIST SOURCE...');
  process.exit(2);
}

// Emscripten's own imports that wait, beside the page's EM_ASYNC_JS ones.
const cakajuce = new Set(['emscripten_sleep', 'emscripten_wget', 'emscripten_wget_data',
  'emscripten_scan_registers', 'emscripten_lazy_load_code', 'emscripten_fiber_swap']);
for (const z of zdroje)
  for (const m of fs.readFileSync(z, 'latin1').matchAll(/EM_ASYNC_JS\s*\(\s*[^,]+,\s*(\w+)/g))
    cakajuce.add(m[1]);

const b = fs.readFileSync(modul);
let p = 0;
const chyba = (co) => {
  console.error(`cakajuce.js: ${modul}: ${co} at byte ${p}`);
  process.exit(1);
};
const bajt = () => (p < b.length ? b[p++] : chyba('cut short'));
const u32 = () => {
  let v = 0, s = 0, c;
  do {
    c = bajt();
    v += (c & 0x7f) * 2 ** s;
    s += 7;
  } while (c & 0x80);
  return v;
};
const leb = () => { // a signed one, skipped
  let c;
  do c = bajt(); while (c & 0x80);
};
const retazec = () => {
  const n = u32();
  p += n;
  return b.toString('utf8', p - n, p);
};
const typHodnoty = () => bajt();

if (b.readUInt32LE(0) !== 0x6d736100) chyba('not WebAssembly');
p = 8;

const typy = [];           // each a signature as a string
const funkcie = [];        // index -> {typ, mena, volania, neprame}
const tabulka = new Set(); // function indices in the table
let dovezene = 0;
const telaOd = [];

while (p < b.length) {
  const id = bajt();
  const dlzka = u32();
  const koniec = p + dlzka;
  if (id === 1) {
    for (let n = u32(); n-- > 0;) {
      if (bajt() !== 0x60) chyba('a type that is not a function');
      const par = [];
      for (let k = u32(); k-- > 0;) par.push(typHodnoty());
      const vys = [];
      for (let k = u32(); k-- > 0;) vys.push(typHodnoty());
      typy.push(par.join(',') + '>' + vys.join(','));
    }
  } else if (id === 2) {
    for (let n = u32(); n-- > 0;) {
      retazec();
      retazec();
      const druh = bajt();
      if (druh === 0) {
        funkcie.push({typ: u32(), meno: '', volania: [], neprame: [], dovezena: true});
        ++dovezene;
      } else if (druh === 1) {
        typHodnoty();
        if (bajt() & 1) u32();
        u32();
      } else if (druh === 2) {
        if (bajt() & 1) u32();
        u32();
        u32();
      } else if (druh === 3) {
        typHodnoty();
        bajt();
      } else chyba('an import of an unknown kind');
    }
  } else if (id === 3) {
    for (let n = u32(); n-- > 0;) funkcie.push({typ: u32(), meno: '', volania: [], neprame: []});
  } else if (id === 9) {
    for (let n = u32(); n-- > 0;) {
      const druh = u32();
      if (druh !== 0) chyba('an element segment of a kind the page does not make');
      if (bajt() !== 0x41) chyba('an element offset that is not i32.const');
      leb();
      if (bajt() !== 0x0b) chyba('an element offset that does not end');
      for (let k = u32(); k-- > 0;) tabulka.add(u32());
    }
  } else if (id === 10) {
    for (let n = u32(), i = 0; i < n; ++i) {
      const d = u32();
      telaOd.push([dovezene + i, p, p + d]);
      p += d;
    }
  } else if (id === 0 && retazec() === 'name') {
    while (p < koniec) {
      const pod = bajt();
      const d = u32();
      const k = p + d;
      if (pod === 1)
        for (let n = u32(); n-- > 0;) {
          const i = u32();
          funkcie[i].meno = retazec();
        }
      p = k;
    }
  }
  p = koniec;
}

// The calls in each body, decoded instruction by instruction: a byte scan
// would take immediates for calls.
const pamat = new Set([...Array(0x3e - 0x28 + 1).keys()].map((i) => i + 0x28));
for (const [i, od, po] of telaOd) {
  p = od;
  for (let n = u32(); n-- > 0;) {
    u32();
    typHodnoty();
  }
  const f = funkcie[i];
  while (p < po) {
    const o = bajt();
    if (o === 0x10) f.volania.push(u32());
    else if (o === 0x11) {
      f.neprame.push(u32());
      u32();
    } else if ((o >= 0x06 && o <= 0x0a) || (o >= 0x12 && o <= 0x19))
      chyba(`instruction 0x${o.toString(16)}`); // exceptions, tail calls, references
    else if (o === 0x02 || o === 0x03 || o === 0x04) {
      const t = b[p];
      if (t === 0x40 || (t >= 0x7b && t <= 0x7f) || t === 0x70 || t === 0x6f) ++p;
      else leb();
    } else if (o === 0x0c || o === 0x0d || (o >= 0x20 && o <= 0x26) || o === 0xd2) u32();
    else if (o === 0x0e) {
      for (let k = u32(); k-- > 0;) u32();
      u32();
    } else if (o === 0x1c) {
      for (let k = u32(); k-- > 0;) typHodnoty();
    } else if (pamat.has(o)) {
      u32();
      u32();
    } else if (o === 0x3f || o === 0x40 || o === 0xd0) bajt();
    else if (o === 0x41 || o === 0x42) leb();
    else if (o === 0x43) p += 4;
    else if (o === 0x44) p += 8;
    else if (o === 0xfc) {
      const s = u32();
      if (s === 8) {
        u32();
        bajt();
      } else if (s === 9 || s === 13 || (s >= 15 && s <= 17)) u32();
      else if (s === 10) p += 2;
      else if (s === 11) bajt();
      else if (s === 12 || s === 14) {
        u32();
        u32();
      } else if (s > 7) chyba(`instruction 0xfc ${s}`);
    } else if (o >= 0xfd) chyba(`instruction 0x${o.toString(16)}`);
    else if (o > 0xc4 && o !== 0xd1) chyba(`instruction 0x${o.toString(16)}`);
  }
}

// What never waits whatever it calls indirectly: the C library's formatted
// output and input (their calls go to their own stream functions), the C++
// runtime's type information, and constructors, destructors, assignments
// and swaps. The page's code defines no constructor or destructor of its
// own (its data are plain structs), so these only copy, move and destroy
// what they hold: a std::function clones and destroys its target and never
// calls it there.
const libc = new Set(['vsnprintf', 'snprintf', 'vfprintf', 'printf_core', 'out', 'pad', 'fmt_fp',
  '__fwritex', '__towrite', '__shgetc', '__shlim', 'scanexp', 'decfloat', 'hexfloat', '__floatscan',
  '__intscan', 'vsscanf', 'sscanf', 'vfscanf', 'strtod', 'strtof', 'strtold']);
const clenovia = new Set(['operator=', 'swap', '__clone', 'destroy', 'destroy_deallocate']);
// The parts of a qualified name, without template arguments, the last one
// split into its name and parameters.
const casti = (meno) => {
  const m = meno.replace(/operator(<=>|<<=|>>=|<<|>>|<=|>=|->\*?|<|>)/g, 'operator@');
  const c = [];
  let hlbka = 0, sablona = 0, text = '', zatvorka = -1;
  for (let i = 0; i < m.length; ++i) {
    const z = m[i];
    if (z === '<') ++sablona;
    else if (z === '>') --sablona;
    else if (sablona === 0) {
      if (z === '(') {
        if (hlbka === 0) zatvorka = text.length;
        ++hlbka;
      } else if (z === ')') --hlbka;
      if (hlbka === 0 && z === ':' && m[i + 1] === ':') {
        c.push(text);
        text = '';
        zatvorka = -1;
        ++i;
        continue;
      }
      text += z;
    }
  }
  c.push(text);
  const posledna = c.pop();
  return {trieda: c.length ? c[c.length - 1] : '',
    meno: zatvorka < 0 ? posledna : posledna.slice(0, zatvorka)};
};
const nikdy = (m) => {
  if (libc.has(m) || m.startsWith('__cxxabiv1::')) return true;
  const {trieda, meno} = casti(m);
  if (!trieda) return false;
  if (clenovia.has(meno)) return true;
  const t = trieda.replace(/\(.*$/, '');
  return meno === '' || meno === t || meno === '~' + t; // a constructor or destructor
};

const caka = new Set();
funkcie.forEach((f, i) => {
  if (f.dovezena && cakajuce.has(f.meno)) caka.add(i);
});
if (caka.size === 0) chyba('no import that waits, by the names in the sources');
for (let zmena = true; zmena;) {
  zmena = false;
  const typyCakajucich = new Set([...tabulka].filter((i) => caka.has(i)).map((i) => typy[funkcie[i].typ]));
  funkcie.forEach((f, i) => {
    if (caka.has(i) || f.dovezena || nikdy(f.meno)) return;
    if (f.volania.some((c) => caka.has(c)) || f.neprame.some((t) => typyCakajucich.has(typy[t]))) {
      caka.add(i);
      zmena = true;
    }
  });
}

const mena = [];
for (const i of caka) {
  const f = funkcie[i];
  if (f.dovezena) continue;
  if (!f.meno) chyba(`function ${i} has no name`);
  // The list's own substitutions ('.' for ' ' and so on) would change
  // these characters: a wildcard matches them instead.
  mena.push(f.meno.replace(/[.#?]/g, '*'));
}
mena.sort();
fs.writeFileSync(zoznam, mena.join('\n') + '\n');
