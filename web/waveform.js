// SPDX-License-Identifier: MIT
// The waveform of the made tone, drawn on a canvas from its bytes: it
// zooms from the whole tone to single samples, each a step at its byte,
// pans, scrubs, shows the time under the pointer and follows the playback.
// A classic script, for file:// refuses modules; moment.js comes first.
//
// TonegenWaveform.create(where, options) takes a canvas, or an element in
// which it makes one and two zoom buttons, and options: bytes (the WAVE
// file or its 8-bit samples), rate, seek(t), time() and playing() (the
// player's, in seconds), and optionally pointer({time, sample, byte} or
// null), failed(why) for a canvas refused on a resize, zoomIn and zoomOut
// (buttons), height (of the canvas it makes), keys (the element whose
// keys it takes, the canvas unless named; a key it takes has its default
// prevented and goes no further up) and levels (what extremes(samples)
// gave, made elsewhere, in a Worker say). It returns null, having made
// nothing, where the browser refuses the canvas: the page keeps its
// picture. Of what it returns: update() draws the playhead and follows
// the playback while it plays (call it on play, seeked and timeupdate);
// view() is {start, span} in samples, view(start, span) sets it; plot()
// the plot's box in the canvas's pixels and their ratio; labels the time
// axis's labels as drawn; canvas; destroy().
'use strict';
// In a Worker, which may make the extremes, `self` is its global.
self.TonegenWaveform = (function () {
  var BLOCK = 16;     // samples in an entry of the finest level of extremes
  var CLOSEST = 16;   // CSS pixels a sample at the closest zoom
  var STEPS = 3;      // from this many pixels a sample, each is a step
  var AXIS = 22;      // CSS pixels of the time axis under the plot
  var GUTTER = 30;    // CSS pixels of the byte axis left of the plot
  var FOLLOW_PAUSE = 3000;  // ms after the user moved the view, it stays

  // A whole WAVE file gives its data chunk; other bytes are the samples.
  function samplesOf(bytes) {
    var tag = function (at) { return String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]); };
    if (bytes.length < 12 || tag(0) !== 'RIFF' || tag(8) !== 'WAVE') return bytes;
    for (var at = 12; at + 8 <= bytes.length;) {
      var size = (bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | bytes[at + 7] << 24) >>> 0;
      if (tag(at) === 'data') return bytes.subarray(at + 8, Math.min(bytes.length, at + 8 + size));
      at += 8 + size + (size & 1);
    }
    return bytes.subarray(0, 0);
  }

  // The least and greatest of each `by` entries of lo and hi.
  function reduce(lo, hi, by) {
    var n = Math.ceil(lo.length / by), least = new Uint8Array(n), most = new Uint8Array(n);
    for (var i = 0, s = 0; i < n; ++i) {
      var end = Math.min(s + by, lo.length), a = 255, b = 0;
      for (; s < end; ++s) {
        if (lo[s] < a) a = lo[s];
        if (hi[s] > b) b = hi[s];
      }
      least[i] = a;
      most[i] = b;
    }
    return {lo: least, hi: most};
  }

  // The least and greatest byte of each block of 16 samples, then of 32,
  // and so on, each level's entry the pair of two below it: made once, so
  // that a wide view reads a few thousand entries and never the 16.7
  // million samples.
  function extremes(samples) {
    var levels = [], level = {lo: samples, hi: samples, size: 1};
    for (var by = BLOCK; level.lo.length > 1; by = 2) {
      var size = level.size * by;
      level = reduce(level.lo, level.hi, by);
      level.size = size;
      levels.push(level);
    }
    return levels;
  }

  // Whether the context draws: a canvas too large for the browser gives
  // none, or one that keeps nothing.
  function draws(context) {
    try {
      context.fillStyle = '#010203';
      context.fillRect(0, 0, 1, 1);
      var d = context.getImageData(0, 0, 1, 1).data;
      return d[0] === 1 && d[1] === 2 && d[2] === 3;
    } catch (error) {
      return false;
    }
  }

  function grouped(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  }

  function create(where, options) {
    var samples = samplesOf(options.bytes), total = samples.length, rate = options.rate;
    var format = TonegenMoment.format;
    var made = where.tagName !== 'CANVAS';
    var canvas = made ? document.createElement('canvas') : where;
    var context = canvas.getContext('2d', {alpha: false});
    if (!total || !context || !draws(context)) return null;
    var zoomIn = options.zoomIn, zoomOut = options.zoomOut;
    if (made) {
      var bar = document.createElement('div');
      bar.className = 'waveform-zoom';
      bar.innerHTML = '<button type="button" aria-label="Zoom out">\u2212</button>' +
        '<button type="button" aria-label="Zoom in">+</button>';
      zoomOut = bar.firstChild;
      zoomIn = bar.lastChild;
      canvas.style.cssText = 'display:block;width:100%;height:' + (options.height || '14rem');
      where.append(canvas, bar);
    }
    var keys = options.keys || canvas;
    if (keys === canvas && !canvas.hasAttribute('tabindex')) canvas.tabIndex = 0;
    canvas.style.touchAction = 'pan-y';

    var levels = options.levels || extremes(samples);
    var layer = document.createElement('canvas'), paint = layer.getContext('2d', {alpha: false});
    var ratio = 1, box = {left: 0, top: 0, width: 1, height: 1};
    var start = 0, span = total, moved = -Infinity, hover = null, colours, frame = 0;
    var wave = {labels: []};

    function size() {
      var r = canvas.getBoundingClientRect();
      ratio = window.devicePixelRatio || 1;
      var w = Math.max(1, Math.round(r.width * ratio)), h = Math.max(1, Math.round(r.height * ratio));
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = layer.width = w;
        canvas.height = layer.height = h;
        if (!draws(context) || !draws(paint)) return false;
      }
      var g = Math.round(GUTTER * ratio), a = Math.round(AXIS * ratio), m = Math.round(8 * ratio);
      box = {left: g, top: m, width: Math.max(1, w - g - m), height: Math.max(1, h - a - m), ratio: ratio};
      return true;
    }

    // The page's own colours, or the system's in forced colours.
    function colour(value) {
      canvas.style.color = value;
      var c = getComputedStyle(canvas).color;
      canvas.style.color = '';
      return c;
    }
    function readColours() {
      var forced = window.matchMedia && matchMedia('(forced-colors: active)').matches;
      colours = forced
        ? {paper: colour('Canvas'), wave: colour('CanvasText'), text: colour('CanvasText'),
           line: colour('GrayText'), head: colour('Highlight')}
        : {paper: colour('var(--card, Canvas)'), wave: colour('var(--wave, var(--link, CanvasText))'),
           text: colour('var(--soft, CanvasText)'), line: colour('var(--line, GrayText)'),
           head: colour('var(--playhead, #e8591a)')};
    }

    function closest() { return Math.max(2, box.width / ratio / CLOSEST); }
    function clamp() {
      span = Math.min(total, Math.max(closest(), span));
      start = Math.min(total - span, Math.max(0, start));
    }
    function xOf(sample) { return box.left + (sample - start) / span * box.width; }
    function yOf(byte) { return Math.round(box.top + (255 - byte) * (box.height - 1) / 255); }

    // The least and greatest byte of samples [s0, s1), exactly: the
    // samples at the ends that fill no block of 16, and between them the
    // fewest entries of the levels that cover the blocks, two at most of
    // each level.
    function range(s0, s1) {
      var a = 255, b = 0;
      function take(lo, hi, i) {
        if (lo[i] < a) a = lo[i];
        if (hi[i] > b) b = hi[i];
      }
      var l = Math.ceil(s0 / BLOCK), r = Math.max(l, Math.floor(s1 / BLOCK));
      var head = Math.min(s1, l * BLOCK), tail = Math.max(head, r * BLOCK), s;
      for (s = s0; s < head; ++s) take(samples, samples, s);
      for (s = tail; s < s1; ++s) take(samples, samples, s);
      for (var k = 0; l < r; ++k, l >>= 1, r >>= 1) {
        if (l & 1) take(levels[k].lo, levels[k].hi, l++);
        if (r & 1) take(levels[k].lo, levels[k].hi, --r);
      }
      return [a, b];
    }

    function drawWave(c) {
      var perPixel = span / box.width, stepWidth = Math.max(1, Math.round(2 * ratio));
      c.fillStyle = colours.wave;
      c.beginPath();
      if (1 / perPixel >= STEPS * ratio) {
        var first = Math.floor(start), last = Math.min(total, Math.ceil(start + span));
        for (var s = first; s < last; ++s) {
          var x0 = Math.max(box.left, Math.round(xOf(s))), x1 = Math.min(box.left + box.width, Math.round(xOf(s + 1)));
          var y = yOf(samples[s]);
          c.rect(x0, y - (stepWidth >> 1), x1 - x0, stepWidth);
          if (s > 0) {
            var yb = yOf(samples[s - 1]);
            c.rect(x0, Math.min(y, yb), Math.max(1, Math.round(ratio)), Math.abs(y - yb) + 1);
          }
        }
      } else {
        // Neighbouring columns alike are one rectangle.
        for (var px = 0, from = 0, top = -1, bottom = -1; px <= box.width; ++px) {
          var t = -2, u = -2;
          if (px < box.width) {
            var s0 = Math.floor(start + px * perPixel);
            var r = range(s0, Math.min(total, Math.max(s0 + 1, Math.floor(start + (px + 1) * perPixel))));
            t = yOf(r[1]);
            u = yOf(r[0]);
          }
          if (t !== top || u !== bottom) {
            if (top >= 0) c.rect(box.left + from, top, px - from, bottom - top + 1);
            from = px;
            top = t;
            bottom = u;
          }
        }
      }
      c.fill();
    }

    // The time axis: m:ss for steps of seconds, m:ss.mmm for steps under a
    // second, sample numbers for steps under a millisecond; about one label
    // each 90 CSS pixels.
    function ticks() {
      var least = 90 * ratio * span / box.width, out = [];
      if (least < rate / 1000) {
        var step = 1;
        while (step < least) step *= String(step)[0] === '2' ? 2.5 : 2;
        for (var n = Math.ceil(start / step) * step; n <= start + span; n += step) out.push([n, grouped(n)]);
        return out;
      }
      var choices = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 15000, 30000, 60000, 120000];
      var ms = choices[choices.length - 1];
      for (var i = choices.length - 1; i >= 0 && choices[i] * rate / 1000 >= least; --i) ms = choices[i];
      for (var t = Math.ceil(start / rate * 1000 / ms) * ms; t * rate / 1000 <= start + span; t += ms) {
        var text = Math.floor(t / 60000) + ':' + String(Math.floor(t / 1000) % 60).padStart(2, '0');
        if (ms < 1000) text += '.' + String(t % 1000).padStart(3, '0');
        out.push([t * rate / 1000, text]);
      }
      return out;
    }

    function drawAxes(c) {
      var stepped = box.width / span >= STEPS * ratio, bottom = box.top + box.height;
      c.font = Math.round(11 * ratio) + 'px system-ui, sans-serif';
      c.fillStyle = colours.line;
      var values = stepped ? [0, 32, 64, 96, 128, 160, 192, 224, 255] : [0, 128, 255];
      values.forEach(function (v) { c.fillRect(box.left, yOf(v), box.width, 1); });
      c.fillRect(box.left, bottom, box.width, Math.max(1, Math.round(ratio)));
      c.fillStyle = colours.text;
      c.textAlign = 'right';
      c.textBaseline = 'middle';
      values.forEach(function (v) { c.fillText(String(v), box.left - 4 * ratio, yOf(v)); });
      c.textBaseline = 'top';
      wave.labels = [];
      ticks().forEach(function (tick) {
        var x = Math.round(xOf(tick[0]));
        c.fillStyle = colours.line;
        c.fillRect(x, bottom, Math.max(1, Math.round(ratio)), 4 * ratio);
        c.fillStyle = colours.text;
        // A label at an end of the axis stands inside it, from its tick.
        c.textAlign = x < box.left + 30 * ratio ? 'left' : x > box.left + box.width - 30 * ratio ? 'right' : 'center';
        c.fillText(tick[1], x, bottom + 6 * ratio);
        wave.labels.push(tick[1]);
      });
    }

    // The view itself, drawn into the layer when it changes.
    function repaint() {
      paint.fillStyle = colours.paper;
      paint.fillRect(0, 0, layer.width, layer.height);
      drawAxes(paint);
      drawWave(paint);
      canvas.setAttribute('aria-label', 'Waveform from ' + format(start / rate) + ' to ' + format((start + span) / rate));
      if (zoomIn) zoomIn.disabled = span <= closest();
      if (zoomOut) zoomOut.disabled = span >= total;
    }
    // Each frame copies the layer and adds the playhead and the pointer's
    // readout. While it plays, a view the playhead has left moves to it,
    // unless the user moved the view a moment ago.
    function show() {
      frame = 0;
      var at = options.time() * rate;
      if (options.playing()) {
        if ((at < start || at >= start + span) && performance.now() - moved > FOLLOW_PAUSE) {
          start = at - span * 0.05;
          clamp();
          repaint();
        }
        later();
      }
      context.drawImage(layer, 0, 0);
      var x = Math.round(xOf(at));
      context.fillStyle = colours.head;
      if (x >= box.left && x < box.left + box.width) context.fillRect(x - Math.round(ratio), 0, Math.round(2 * ratio), box.top + box.height);
      if (hover) {
        // The readout on a card of the paper's colour beside the pointer.
        var text = format(hover.time) + '  sample ' + grouped(hover.sample) + '  byte ' + hover.byte;
        context.font = paint.font;
        var w = context.measureText(text).width + 8 * ratio, h = 16 * ratio;
        var x0 = hover.x < box.left + box.width / 2 ? hover.x + 4 * ratio : hover.x - 4 * ratio - w;
        context.fillStyle = colours.text;
        context.fillRect(hover.x, box.top, 1, box.height);
        context.fillRect(x0 - 1, box.top, w + 2, h + 2);
        context.fillStyle = colours.paper;
        context.fillRect(x0, box.top + 1, w, h);
        context.fillStyle = colours.text;
        context.textAlign = 'left';
        context.textBaseline = 'middle';
        context.fillText(text, x0 + 4 * ratio, box.top + 1 + h / 2);
      }
    }
    function draw() {
      clamp();
      repaint();
      // A pointer that stays where the view moves is over another sample.
      if (hover) point(hover.event);
      show();
    }
    function later() {
      if (!frame) frame = requestAnimationFrame(show);
    }

    function setView(s, w, byUser) {
      start = s;
      span = w;
      if (byUser) moved = performance.now();
      draw();
    }
    function zoomAbout(factor, at, byUser) {
      var keep = start + at * span;
      var w = Math.min(total, Math.max(closest(), span / factor));
      setView(keep - at * w, w, byUser);
    }
    function anchor() {
      var at = (options.time() * rate - start) / span;
      return at >= 0 && at <= 1 ? at : 0.5;
    }
    function fraction(clientX) {
      var r = canvas.getBoundingClientRect();
      return Math.min(1, Math.max(0, ((clientX - r.left) * ratio - box.left) / box.width));
    }
    function under(event) {
      var r = canvas.getBoundingClientRect(), f = fraction(event.clientX);
      var sample = Math.min(total - 1, Math.floor(start + f * span));
      return {event: {clientX: event.clientX, clientY: event.clientY, pointerType: event.pointerType},
              x: Math.round(box.left + f * box.width), time: (start + f * span) / rate,
              sample: sample, byte: samples[sample],
              axis: (event.clientY - r.top) * ratio > box.top + box.height};
    }

    // One pointer pans the plot, or scrubs along the time axis; a press
    // that does not move seeks. Two pointers pinch.
    var pointers = {}, gesture = null;
    canvas.addEventListener('pointerdown', function (event) {
      if (event.button !== 0) return;
      keys.focus({preventScroll: true});
      pointers[event.pointerId] = event.clientX;
      var ids = Object.keys(pointers);
      if (ids.length === 2) {
        gesture = {pinch: Math.abs(pointers[ids[0]] - pointers[ids[1]]) || 1};
      } else if (ids.length === 1) {
        var at = under(event);
        gesture = {scrub: at.axis, x: event.clientX, start: start, moved: false};
        if (at.axis) options.seek(at.time);
      }
      canvas.setPointerCapture(event.pointerId);
      event.preventDefault();
    });
    function point(event) {
      var at = under(event);
      hover = event.pointerType === 'touch' ? null : at;
      if (options.pointer) options.pointer({time: at.time, sample: at.sample, byte: at.byte});
      return at;
    }
    canvas.addEventListener('pointermove', function (event) {
      var at = point(event);
      if (gesture && event.pointerId in pointers) {
        pointers[event.pointerId] = event.clientX;
        var ids = Object.keys(pointers);
        if (gesture.pinch && ids.length === 2) {
          var apart = Math.abs(pointers[ids[0]] - pointers[ids[1]]) || 1;
          zoomAbout(apart / gesture.pinch, fraction((pointers[ids[0]] + pointers[ids[1]]) / 2), true);
          gesture.pinch = apart;
        } else if (gesture.scrub) {
          options.seek(at.time);
        } else if (!gesture.pinch) {
          var dx = (event.clientX - gesture.x) * ratio;
          if (Math.abs(dx) > 3 * ratio) gesture.moved = true;
          if (gesture.moved) setView(gesture.start - dx / box.width * span, span, true);
        }
      }
      later();
    });
    function lift(event) {
      if (gesture && !gesture.pinch && !gesture.scrub && !gesture.moved && event.type === 'pointerup') options.seek(under(event).time);
      delete pointers[event.pointerId];
      if (!Object.keys(pointers).length) gesture = null;
    }
    canvas.addEventListener('pointerup', lift);
    canvas.addEventListener('pointercancel', lift);
    canvas.addEventListener('pointerleave', function () {
      hover = null;
      if (options.pointer) options.pointer(null);
      later();
    });
    canvas.addEventListener('dragstart', function (event) { event.preventDefault(); });
    canvas.addEventListener('wheel', function (event) {
      var unit = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? box.width / ratio : 1;
      var dx = event.deltaX * unit, dy = event.deltaY * unit;
      if (Math.abs(dx) > Math.abs(dy)) {
        setView(start + dx * ratio / box.width * span, span, true);
      } else {
        if (dy > 0 && span >= total) return;  // wholly out: the page scrolls
        zoomAbout(Math.pow(2, -dy / 200), fraction(event.clientX), true);
      }
      event.preventDefault();
    }, {passive: false});
    // Taken as the key goes down to its target, so that where the keys are
    // another element's, the waveform's come before that element's own.
    function key(event) {
      var zoomed = span < total;
      if (event.key === '+' || event.key === '=') zoomAbout(2, anchor(), true);
      else if (event.key === '-' || event.key === '_') zoomAbout(0.5, anchor(), true);
      else if (event.key === '0') setView(0, total, true);
      else if (zoomed && (event.key === 'ArrowLeft' || event.key === 'ArrowRight')) {
        var by = (event.key === 'ArrowLeft' ? -1 : 1) * span * (event.shiftKey ? 1 : 0.125);
        setView(start + by, span, true);
      } else return;
      event.preventDefault();
      event.stopPropagation();
    }
    keys.addEventListener('keydown', key, true);
    if (zoomIn) zoomIn.addEventListener('click', function () { zoomAbout(2, anchor(), true); });
    if (zoomOut) zoomOut.addEventListener('click', function () { zoomAbout(0.5, anchor(), true); });

    function refit() {
      if (size()) {
        draw();
      } else {
        wave.destroy();
        if (options.failed) options.failed('the browser refused the canvas');
      }
    }
    var watcher = window.ResizeObserver ? new ResizeObserver(refit) : null;
    var schemes = ['(prefers-color-scheme: dark)', '(forced-colors: active)'].map(function (q) {
      return window.matchMedia ? matchMedia(q) : null;
    });
    function recolour() {
      readColours();
      draw();
    }

    wave.update = later;
    wave.view = function (s, w) {
      if (arguments.length) setView(s, w, false);
      return {start: start, span: span};
    };
    wave.plot = function () {
      return {left: box.left, top: box.top, width: box.width, height: box.height, ratio: ratio};
    };
    wave.canvas = canvas;
    wave.destroy = function () {
      if (watcher) watcher.disconnect();
      keys.removeEventListener('keydown', key, true);
      schemes.forEach(function (q) { if (q) q.removeEventListener('change', recolour); });
      if (frame) cancelAnimationFrame(frame);
      if (made) where.textContent = '';
    };

    readColours();
    if (!size()) {
      wave.destroy();
      return null;
    }
    draw();
    if (watcher) watcher.observe(canvas);
    schemes.forEach(function (q) { if (q) q.addEventListener('change', recolour); });
    return wave;
  }

  return {create: create, samplesOf: samplesOf, extremes: extremes};
})();
