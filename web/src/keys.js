// Turns a browser keydown event into the key press a PC keyboard would
// have delivered, as the program's platform layer names it.  The numbers
// are platform::KeyName's (platform/web/web_platform.cpp checks them).
"use strict";

var VelqKeys = (function () {
  var Name = {
    Character: 0, Home: 1, End: 2, Left: 3, Right: 4, Up: 5, Down: 6,
    Insert: 7, Delete: 8, CtrlLeft: 9, CtrlRight: 10, CtrlEnd: 11,
    CtrlHome: 12, CtrlPgDn: 13, CtrlBreak: 14, Function: 15, BellOnly: 16,
    Dropped: 17
  };

  function press(name, code) { return { name: name, code: code || 0 }; }
  function character(code) { return press(Name.Character, code); }

  // Ctrl with these keys gives the control character of the same position
  // in the ASCII table, as on the PC.
  var ctrlPunctuation = { "\\": 28, "]": 29, "^": 30, "6": 30, "_": 31, "-": 31 };

  // typedCode(ch): the PC character code typed for a one-character key
  // value, 0 when the PC character set has none.
  function fromEvent(e, typedCode) {
    var key = e.key;
    var ctrl = e.ctrlKey, alt = e.altKey, shift = e.shiftKey;
    if (e.metaKey) return null;  // the system's own shortcuts
    // AltGr arrives as Ctrl+Alt with the character it types.
    var altGr = ctrl && alt && key.length === 1 && /[^A-Za-z0-9]/.test(key);
    if (altGr) { ctrl = false; alt = false; }

    var f = /^F([1-9]|1[0-2])$/.exec(key);
    if (f) return (shift || ctrl || alt) ? press(Name.BellOnly) : press(Name.Function, Number(f[1]));

    switch (key) {
      case "Enter": return ctrl ? character(10) : character(13);
      case "Backspace": return ctrl ? character(127) : character(8);
      case "Tab": return shift ? press(Name.BellOnly) : character(9);
      case "Escape": return character(27);
      case "Home": return press(ctrl ? Name.CtrlHome : Name.Home);
      case "End": return press(ctrl ? Name.CtrlEnd : Name.End);
      case "ArrowLeft": return press(ctrl ? Name.CtrlLeft : Name.Left);
      case "ArrowRight": return press(ctrl ? Name.CtrlRight : Name.Right);
      case "ArrowUp": return press(Name.Up);
      case "ArrowDown": return press(Name.Down);
      case "Insert": return press(Name.Insert);
      case "Delete": return press(Name.Delete);
      case "PageUp": return press(Name.BellOnly);
      case "PageDown": return press(ctrl ? Name.CtrlPgDn : Name.BellOnly);
      case "Pause": case "Cancel": return ctrl ? press(Name.CtrlBreak) : null;
      case "PrintScreen": return ctrl ? press(Name.BellOnly) : null;
    }
    if (key.length !== 1 && !/^[\ud800-\udbff][\udc00-\udfff]$/.test(key)) {
      return null;  // Shift, Control, CapsLock and the like give no key press
    }
    if (alt) {
      // Alt with a letter, a digit, "-" or "=" has a key code of its own
      // that the line editor only beeps at; other Alt keys give nothing.
      return /^[A-Za-z0-9=\-]$/.test(key) || /^(Key[A-Z]|Digit[0-9]|Minus|Equal)$/.test(e.code)
        ? press(Name.BellOnly) : press(Name.Dropped);
    }
    if (ctrl) {
      if (/^[A-Za-z]$/.test(key)) return character(key.toUpperCase().charCodeAt(0) - 64);
      if (key === "[") return character(27);
      if (key === "2" || key === "@") return press(Name.BellOnly);
      if (key === " ") return character(32);
      if (ctrlPunctuation.hasOwnProperty(key)) return character(ctrlPunctuation[key]);
      return press(Name.Dropped);
    }
    var code = typedCode(key.codePointAt(0));
    return code ? character(code) : press(Name.Dropped);
  }

  return { Name: Name, fromEvent: fromEvent };
})();

if (typeof module !== "undefined") module.exports = VelqKeys;
