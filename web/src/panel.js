// The design panel: the four answers as fields, the five results as the
// dialogue shows them, updated on every keystroke.  All the work is done by
// the program's core in its own instance of the module (velq_panel in
// web/panel.cpp): the same parser, the same formula, the same number
// texts and the same plot as the sweep tool's.
"use strict";

var VelqPanel = (function () {
  var FIELDS = ["frequency", "diameter", "length", "placement"];
  var RESULTS = ["half-wave", "overall", "distance", "inductance", "reactance"];
  var FEET = 0.3048;

  function Panel(instance) {
    this.instance = instance;
    this.compute = instance.cwrap("velq_panel", "string", ["string", "string", "string", "string"]);
    this.lastMs = 0;
    this.csvUrl = null;
  }

  Panel.prototype.answers = function () {
    return FIELDS.map(function (id) { return document.getElementById(id).value; });
  };

  // The panel's record for four answer texts, straight from the core.
  Panel.prototype.evaluate = function (texts) {
    return JSON.parse(this.compute(texts[0], texts[1], texts[2], texts[3]));
  };

  Panel.prototype.update = function () {
    var t0 = performance.now();
    var r = this.evaluate(this.answers());
    FIELDS.forEach(function (id, i) {
      var input = document.getElementById(id);
      var msg = document.getElementById(id + "-msg");
      var bad = r.reask[i];
      if (bad) input.setAttribute("aria-invalid", "true"); else input.removeAttribute("aria-invalid");
      if (msg.textContent !== bad) msg.textContent = bad;
    });
    RESULTS.forEach(function (id, i) {
      var text = i < r.results.length ? r.results[i] : "";
      var out = document.getElementById(id);
      if (out.textContent !== text) out.textContent = text;
      var m = document.getElementById(id + "-m");
      if (m) m.textContent = i < r.results.length ? "(" + (r.values[i] * FEET).toFixed(3) + " m)" : "";
    });
    document.getElementById("error").textContent = r.error;
    document.getElementById("plot").innerHTML = r.plot;
    var link = document.getElementById("csv");
    link.href = "data:text/csv;charset=utf-8," + encodeURIComponent(r.csv);
    this.lastMs = performance.now() - t0;
    document.getElementById("answers").setAttribute("data-update-ms", this.lastMs.toFixed(3));
  };

  function start(createModule) {
    return createModule({ noInitialRun: true, velqHost: null }).then(function (instance) {
      var panel = new Panel(instance);
      window.velqPanel = panel;
      FIELDS.forEach(function (id) {
        document.getElementById(id).addEventListener("input", function () { panel.update(); });
      });
      panel.update();
      return panel;
    });
  }

  return { start: start, Panel: Panel, FIELDS: FIELDS, RESULTS: RESULTS };
})();
