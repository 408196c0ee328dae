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
    var args = ["array", "array", "array", "array"];
    this.compute = instance.cwrap("velq_panel", "string", args);
    this.computePlot = instance.cwrap("velq_panel_plot", "string", args);
    this.plotPending = false;
    this.keyTime = null;
    // Keystroke to updated results, for the benchmark (bench/web): from
    // the keydown's time stamp to the end of the update and to the next
    // frame, in milliseconds.
    this.latencies = [];
  }

  Panel.prototype.answers = function () {
    return FIELDS.map(function (id) { return document.getElementById(id).value; });
  };

  // An answer as the dialogue's keyboard would type it: PC character codes,
  // leaving out what no key types; then the terminating zero.
  Panel.prototype.encode = function (text) {
    var codes = [];
    for (var ch of text) {
      var code = this.instance._velq_web_typed_code(ch.codePointAt(0));
      if (code) codes.push(code);
    }
    codes.push(0);
    return new Uint8Array(codes);
  };

  // The panel's records for four answer texts, straight from the core.
  Panel.prototype.evaluate = function (texts) {
    return JSON.parse(this.compute(this.encode(texts[0]), this.encode(texts[1]),
                                   this.encode(texts[2]), this.encode(texts[3])));
  };
  Panel.prototype.evaluatePlot = function (texts) {
    return JSON.parse(this.computePlot(this.encode(texts[0]), this.encode(texts[1]),
                                       this.encode(texts[2]), this.encode(texts[3])));
  };

  // The plot and the table take ninety-one designs: they are drawn once the
  // results of the keystroke are on the screen, for the answers as they
  // stand then (a burst of keys draws them once).
  Panel.prototype.schedulePlot = function () {
    if (this.plotPending) return;
    this.plotPending = true;
    var self = this;
    requestAnimationFrame(function () {
      setTimeout(function () {
        self.plotPending = false;
        var texts = self.answers();
        var r = self.evaluatePlot(texts);
        var plot = document.getElementById("plot");
        if (r.plot) plot.innerHTML = r.plot;
        else plot.textContent = r.note;
        plot.setAttribute("data-answers", JSON.stringify(texts));
        // No table while an answer is asked again: the link is then plain text.
        var link = document.getElementById("csv");
        if (r.csv) link.href = "data:text/csv;charset=utf-8," + encodeURIComponent(r.csv);
        else link.removeAttribute("href");
        if (self.plotEntry) {
          self.plotEntry.plot = performance.now() - self.plotEntry.since;
          self.plotEntry = null;
        }
      }, 0);
    });
  };

  Panel.prototype.update = function () {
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
    this.schedulePlot();
    if (this.keyTime !== null) {
      var entry = { done: performance.now() - this.keyTime, frame: null, plot: null, since: this.keyTime };
      this.plotEntry = entry;
      var since = this.keyTime;
      this.keyTime = null;
      this.latencies.push(entry);
      if (this.latencies.length > 1000) this.latencies.shift();
      requestAnimationFrame(function () { entry.frame = performance.now() - since; });
    }
  };

  function start(createModule) {
    return createModule({ noInitialRun: true, velqHost: null }).then(function (instance) {
      var panel = new Panel(instance);
      window.velqPanel = panel;
      FIELDS.forEach(function (id) {
        var input = document.getElementById(id);
        input.addEventListener("keydown", function (e) { panel.keyTime = e.timeStamp; });
        input.addEventListener("input", function () { panel.update(); });
      });
      panel.update();
      return panel;
    });
  }

  return { start: start, Panel: Panel, FIELDS: FIELDS, RESULTS: RESULTS };
})();
