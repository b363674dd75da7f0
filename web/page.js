// SPDX-License-Identifier: MIT
// Makes the tone in the page: runs tonegen's WebAssembly module, whose
// standard output is one buffer in its memory, takes a view of the bytes
// once the run has ended, and hands them to the audio player and the
// download link. The pictures follow the playback and seek it.
'use strict';
(function () {
  var FILE_LENGTH = 16711724;
  // The plot of both pictures: 1,200 of their 1,344 pixels, from pixel 58.
  var PICTURE_WIDTH = 1344, PLOT_LEFT = 58, PLOT_WIDTH = 1200;
  var DURATION = 16711680 / 44100;

  var statusLine = document.getElementById('status');
  var player = document.getElementById('player');
  var offer = document.getElementById('offer');
  // What the page made, for whoever looks: status, bytes, digest, times.
  var outcome = window.tonegen = {done: false};

  function say(text, fault) {
    statusLine.textContent = text;
    statusLine.className = fault ? 'fault' : '';
  }
  function finish(fields) {
    for (var key in fields) outcome[key] = fields[key];
    outcome.done = true;
  }
  function fail(text, fields) {
    say(text, true);
    finish(fields || {});
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser has no WebAssembly, which the page needs to make the tone: ' +
         'a current Firefox, Chromium, Safari or Edge has it.', {fault: 'no-webassembly'});
    return;
  }
  if (typeof TONEGEN_WASM !== 'string') {
    fail('The program, tonegen-wasm.js, did not load: it must be in the folder of this page.',
         {fault: 'no-module'});
    return;
  }

  function grouped(number) {
    return String(number).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  }
  function clock(seconds) {
    var s = Math.floor(seconds);
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  }

  // Runs the module to its end. The page's exit import unwinds the run by
  // throwing `Exit`, so that nothing of the program runs after its exit.
  // A failed instantiation (the browser could not give the module its
  // memory, or cannot compile it) is told apart from a fault in the run.
  function run(module) {
    var Exit = {};
    var status = null;
    var imports = {page: {exit: function (code) { status = code; throw Exit; }}};
    return WebAssembly.instantiate(module, imports).then(function (compiled) {
      var e = compiled.instance.exports;
      var started = performance.now();
      var fault = null;
      try {
        e._start();
      } catch (thrown) {
        if (thrown !== Exit) fault = thrown;
      }
      var ended = performance.now();
      var memory = new Uint8Array(e.memory.buffer);
      var report = String.fromCharCode.apply(null,
        memory.subarray(e.report(), e.report() + e.report_length())).trim();
      return {status: status, fault: fault, report: report, runMs: ended - started,
              bytes: memory.subarray(e.output(), e.output() + e.output_length())};
    }, function (error) {
      throw {instantiating: error};
    });
  }

  function decode(base64) {
    var text = atob(base64);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  function hex(buffer) {
    return Array.prototype.map.call(new Uint8Array(buffer), function (b) {
      return b.toString(16).padStart(2, '0');
    }).join('');
  }

  // The tone's address while it is offered; withdrawn, it is revoked and
  // neither the player nor a link holds it.
  var offered = null;
  function withdraw() {
    offer.hidden = true;
    offer.textContent = '';
    player.hidden = true;
    player.removeAttribute('src');
    if (offered) URL.revokeObjectURL(offered);
    offered = null;
  }

  function offerTone(url) {
    offered = url;
    var link = document.createElement('a');
    link.id = 'download';
    link.href = url;
    link.download = 'tone.wav';
    link.textContent = 'Download tone.wav';
    var note = document.createElement('span');
    note.className = 'hint';
    note.textContent = ' If nothing arrives, the browser blocked the download: allow downloads ' +
      'for this page, or save the tone from the player\'s menu.';
    offer.append(link, note);
    offer.hidden = false;
    player.src = url;
    player.hidden = false;
  }

  function made(result, totalMs) {
    var complete = !result.fault && result.status === 0 && result.bytes.length === FILE_LENGTH;
    if (!complete) {
      var why = result.fault ? 'The program stopped on a fault (' + result.fault + ')'
        : result.status === null ? 'The run stopped without an exit status'
        : 'The run ended with status ' + result.status;
      fail(why + ' after ' + grouped(result.bytes.length) + ' bytes' +
           (result.report ? ': ' + result.report : '') + '. No tone is offered.',
           {status: result.status, length: result.bytes.length, report: result.report,
            fault: result.fault ? 'run' : undefined, error: result.fault ? String(result.fault) : undefined});
      return;
    }
    // The blob is the page's own copy; the module's memory may go. A
    // browser short of memory refuses it, and then offers nothing.
    var url;
    try {
      url = URL.createObjectURL(new Blob([result.bytes], {type: 'audio/wav'}));
    } catch (error) {
      fail('This browser could not keep the 16 MB of the tone: close other tabs and reload.',
           {fault: 'memory', error: String(error)});
      return;
    }
    document.getElementById('size').textContent = grouped(result.bytes.length) + ' bytes';
    document.getElementById('time').textContent = Math.round(totalMs) + ' ms';
    document.getElementById('facts').hidden = false;
    say('Made the tone: ' + grouped(result.bytes.length) + ' bytes, 6 minutes 18.95 seconds of sound.');
    offerTone(url);
    var fields = {status: 0, length: result.bytes.length, report: result.report,
                  runMs: result.runMs, totalMs: totalMs};
    var digest = document.getElementById('sha256');
    if (!(window.crypto && crypto.subtle)) {
      digest.textContent = 'not computed: this browser offers SubtleCrypto only to a page ' +
        'from a file, https or this machine';
      finish(fields);
      return;
    }
    digest.textContent = 'computing…';
    crypto.subtle.digest('SHA-256', result.bytes).then(function (sum) {
      digest.textContent = fields.sha256 = hex(sum);
      finish(fields);
    }, function () {
      digest.textContent = 'not computed: the browser refused';
      finish(fields);
    });
  }

  function start() {
    var begun = performance.now();
    // Whatever goes wrong, in the run or after it, is said in words.
    run(decode(TONEGEN_WASM)).then(function (result) {
      made(result, performance.now() - begun);
    }).catch(function (thrown) {
      var error = thrown ? thrown.instantiating : undefined;
      if (error === undefined) {
        withdraw();
        fail('The page failed after the run: ' + thrown + '. No tone is offered.',
             {fault: 'page', error: String(thrown)});
      } else if (error instanceof RangeError) {
        fail('This browser could not give the page the 18 MiB of memory that making the tone ' +
             'needs: close other tabs and reload.', {fault: 'memory', error: String(error)});
      } else {
        fail('The browser could not load the program: ' + error + '.', {fault: 'load', error: String(error)});
      }
    });
  }

  // The pictures: a playhead at the playback's time, and a click or a key
  // that seeks there.
  var tracks = Array.prototype.slice.call(document.querySelectorAll('.track'));
  function seconds() {
    return isFinite(player.duration) ? player.duration : DURATION;
  }
  function place() {
    var t = player.currentTime;
    var left = (PLOT_LEFT + PLOT_WIDTH * Math.min(t / seconds(), 1)) / PICTURE_WIDTH * 100;
    tracks.forEach(function (track) {
      track.querySelector('.playhead').style.left = left + '%';
      track.setAttribute('aria-valuenow', String(Math.floor(t)));
      track.setAttribute('aria-valuetext', clock(t));
    });
  }
  function seek(t) {
    if (!player.src) return;
    player.currentTime = Math.max(0, Math.min(t, seconds()));
    place();
  }
  function follow() {
    place();
    if (!player.paused) requestAnimationFrame(follow);
  }
  player.addEventListener('play', follow);
  player.addEventListener('timeupdate', place);
  player.addEventListener('seeked', place);
  tracks.forEach(function (track) {
    track.addEventListener('click', function (event) {
      var box = track.querySelector('img').getBoundingClientRect();
      var x = (event.clientX - box.left) / box.width * PICTURE_WIDTH;
      seek((x - PLOT_LEFT) / PLOT_WIDTH * seconds());
    });
    track.addEventListener('keydown', function (event) {
      var steps = {ArrowLeft: -5, ArrowDown: -5, ArrowRight: 5, ArrowUp: 5, PageDown: -30, PageUp: 30};
      var t = player.currentTime;
      if (event.key in steps) t += steps[event.key];
      else if (event.key === 'Home') t = 0;
      else if (event.key === 'End') t = seconds();
      else return;
      event.preventDefault();
      seek(t);
    });
  });

  say('Making the tone…');
  // Once the line has been drawn: the run holds the page for a moment.
  requestAnimationFrame(function () { setTimeout(start, 0); });
})();
