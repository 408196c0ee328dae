// The page's keyboard table: browser keydown events against the PC key
// presses the line editor expects.  Run with node: node keys_test.js <web/dist>
"use strict";
const assert = require("assert");
const path = require("path");
const VelqKeys = require(path.resolve(process.argv[2], "keys.js"));
const N = VelqKeys.Name;

// The PC character set's code for a typed character: ASCII as it is, and a
// few of the upper half, as the page's module gives them.
const upper = { "é": 130, "ü": 129, "£": 156, "½": 171 };
const typedCode = (cp) => (cp >= 32 && cp < 127 ? cp : upper[String.fromCodePoint(cp)] || 0);

function ev(key, mods = "", code = "") {
  return { key, code, ctrlKey: mods.includes("c"), altKey: mods.includes("a"),
           shiftKey: mods.includes("s"), metaKey: mods.includes("m") };
}

// [event, expected press (null: no key press at all)]
const table = [
  [ev("7"), { name: N.Character, code: 55 }],
  [ev("E", "s"), { name: N.Character, code: 69 }],
  [ev(" "), { name: N.Character, code: 32 }],
  [ev("é"), { name: N.Character, code: 130 }],
  [ev("½"), { name: N.Character, code: 171 }],
  [ev("€"), { name: N.Dropped, code: 0 }],  // no PC code
  [ev("Enter"), { name: N.Character, code: 13 }],
  [ev("Enter", "c"), { name: N.Character, code: 10 }],
  [ev("Backspace"), { name: N.Character, code: 8 }],
  [ev("Backspace", "c"), { name: N.Character, code: 127 }],
  [ev("Tab"), { name: N.Character, code: 9 }],
  [ev("Tab", "s"), { name: N.BellOnly, code: 0 }],
  [ev("Escape"), { name: N.Character, code: 27 }],
  [ev("Home"), { name: N.Home, code: 0 }],
  [ev("End"), { name: N.End, code: 0 }],
  [ev("ArrowLeft"), { name: N.Left, code: 0 }],
  [ev("ArrowRight"), { name: N.Right, code: 0 }],
  [ev("ArrowUp"), { name: N.Up, code: 0 }],
  [ev("ArrowDown"), { name: N.Down, code: 0 }],
  [ev("Insert"), { name: N.Insert, code: 0 }],
  [ev("Delete"), { name: N.Delete, code: 0 }],
  [ev("ArrowLeft", "c"), { name: N.CtrlLeft, code: 0 }],
  [ev("ArrowRight", "c"), { name: N.CtrlRight, code: 0 }],
  [ev("End", "c"), { name: N.CtrlEnd, code: 0 }],
  [ev("Home", "c"), { name: N.CtrlHome, code: 0 }],
  [ev("PageDown", "c"), { name: N.CtrlPgDn, code: 0 }],
  [ev("PageDown"), { name: N.BellOnly, code: 0 }],
  [ev("PageUp"), { name: N.BellOnly, code: 0 }],
  [ev("PageUp", "c"), { name: N.BellOnly, code: 0 }],
  [ev("Pause", "c"), { name: N.CtrlBreak, code: 0 }],
  [ev("Cancel", "c"), { name: N.CtrlBreak, code: 0 }],
  [ev("c", "c"), { name: N.Character, code: 3 }],  // the break
  [ev("C", "cs"), { name: N.Character, code: 3 }],
  [ev("a", "c"), { name: N.Character, code: 1 }],
  [ev("u", "c"), { name: N.Character, code: 21 }],
  [ev("\\", "c"), { name: N.Character, code: 28 }],
  [ev("]", "c"), { name: N.Character, code: 29 }],
  [ev("6", "c"), { name: N.Character, code: 30 }],
  [ev("-", "c"), { name: N.Character, code: 31 }],
  [ev("2", "c"), { name: N.BellOnly, code: 0 }],
  [ev("F1"), { name: N.Function, code: 1 }],
  [ev("F12"), { name: N.Function, code: 12 }],
  [ev("F5", "s"), { name: N.BellOnly, code: 0 }],
  [ev("F5", "c"), { name: N.BellOnly, code: 0 }],
  [ev("F5", "a"), { name: N.BellOnly, code: 0 }],
  [ev("x", "a", "KeyX"), { name: N.BellOnly, code: 0 }],
  [ev("≈", "a", "KeyX"), { name: N.BellOnly, code: 0 }],  // a Mac's Alt+X
  [ev("=", "a", "Equal"), { name: N.BellOnly, code: 0 }],
  [ev(",", "a", "Comma"), { name: N.Dropped, code: 0 }],
  [ev("@", "ca", "KeyQ"), { name: N.Character, code: 64 }],  // AltGr+Q on a German layout
  [ev("Shift", "s"), null],
  [ev("Control", "c"), null],
  [ev("CapsLock"), null],
  [ev("v", "m"), null],  // the system's paste shortcut is left alone
];

let failed = 0;
for (const [event, want] of table) {
  const got = VelqKeys.fromEvent(event, typedCode);
  try {
    assert.deepStrictEqual(got, want);
  } catch (e) {
    failed++;
    console.error(`key ${JSON.stringify(event)}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
  }
}
if (failed) {
  console.error(`${failed} of ${table.length} key mappings wrong`);
  process.exit(1);
}
console.log(`key table: ${table.length} mappings as the PC keyboard gives them`);
