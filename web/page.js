// SPDX-License-Identifier: MIT
// Makes the tone in the page: runs tonegen's WebAssembly module, whose
// standard output is one buffer in its memory, in a Worker, so that the
// page answers keys, clicks and scrolling meanwhile, or in the page itself
// where no Worker starts; hands the bytes to the audio player and the
// download link. The pictures follow the playback and seek it.
'use strict';
(function () {
  // The page's own time counts from here: decoding, compiling,
  // instantiating, the memory written, the run and the bytes handed back.
  var begun = performance.now();
  // The plot of both pictures: 1,200 of their 1,344 pixels, from pixel 58.
  var PICTURE_WIDTH = 1344, PLOT_LEFT = 58, PLOT_WIDTH = 1200;
  // Past this long after the run began, a Worker that has not answered is
  // taken for dead: the run takes well under a second on a slow phone.
  var PATIENCE_MS = 10000;

  var statusLine = document.getElementById('status');
  var main = document.getElementById('page');
  var player = document.getElementById('player');
  var link = document.getElementById('download');
  var playButton = document.getElementById('play');
  var clockLine = document.getElementById('clock');
  var momentButton = document.getElementById('moment');
  var copiedLine = document.getElementById('copied');
  // What the page made, for whoever looks: status, bytes, digest, times.
  var outcome = window.tonegen = {done: false};

  function say(text, fault) {
    statusLine.textContent = text;
    statusLine.className = fault ? 'fault' : '';
  }
  function finish(fields) {
    for (var key in fields) outcome[key] = fields[key];
    outcome.doneMs = performance.now();
    outcome.done = true;
  }
  function fail(text, fields) {
    say(text, true);
    main.className = 'failed';
    finish(fields || {});
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser has WebAssembly turned off, or lacks it: the page needs it to make the tone.',
         {fault: 'no-webassembly'});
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

  // Instantiates the module and writes its output buffer once, so that
  // the run finds that memory already given, and resolves to the run: a
  // function that runs the program to its end and returns what it left.
  // The page's exit import unwinds the run by throwing `Exit`, so that
  // nothing of the program runs after its exit. A failed instantiation
  // (the browser could not give the module its memory) is told apart from
  // a fault in the run. It uses nothing from outside itself, since the
  // Worker gets it as text.
  function prepare(module) {
    var Exit = {};
    var status = null;
    var imports = {page: {exit: function (code) { status = code; throw Exit; }}};
    return WebAssembly.instantiate(module, imports).then(function (instance) {
      var e = instance.exports;
      var memory = new Uint8Array(e.memory.buffer);
      memory.fill(0, e.output(), e.output() + e.file_length());
      return function run() {
        var started = performance.now();
        var fault = null;
        try {
          e._initialize();
          e.main();
        } catch (thrown) {
          if (thrown !== Exit) fault = String(thrown);
        }
        var report = String.fromCharCode.apply(null,
          memory.subarray(e.report(), e.report() + e.report_length())).trim();
        var bytes = memory.subarray(e.output(), e.output() + e.output_length());
        var result = {status: status, fault: fault, report: report, length: bytes.length,
                      runMs: performance.now() - started, bytes: bytes,
                      complete: !fault && status === 0 && bytes.length === e.file_length()};
        // The blob is the page's own copy; the module's memory may go. A
        // browser short of memory refuses it, and then offers nothing.
        if (result.complete) {
          try {
            result.tone = new Blob([bytes], {type: 'audio/wav'});
            result.header = bytes.slice(0, 44);
          } catch (error) {
            result.unkept = String(error);
          }
        }
        return result;
      };
    }, function (error) {
      throw {loading: error.name, error: String(error)};
    });
  }

  // The SHA-256 of the bytes in hexadecimal; null where the browser
  // refused it, undefined where it offers no SubtleCrypto. Self-contained,
  // as prepare is.
  function digestOf(bytes) {
    if (!(self.crypto && crypto.subtle)) return Promise.resolve(undefined);
    return crypto.subtle.digest('SHA-256', bytes).then(function (sum) {
      return Array.prototype.map.call(new Uint8Array(sum), function (b) {
        return b.toString(16).padStart(2, '0');
      }).join('');
    }, function () {
      return null;
    });
  }

  // The Worker's script: says that it has started, takes the compiled
  // module and prepares it, and runs it once both that is done and the
  // page has said 'run'. It says that the run begins, answers with what the
  // run left, then with the digest, or with what failed. The digest is
  // made here too: it holds a thread for a moment. The wait for the word
  // is not the page's work, and is taken off its time.
  function worker(prepare, digestOf) {
    var run = null, prepared = 0, told = 0;
    function failed(thrown) {
      postMessage({failed: thrown && thrown.loading ? thrown : {error: String(thrown)}});
    }
    function begin() {
      postMessage({running: true});
      var result = run();
      result.idleMs = Math.max(0, told - prepared);
      var bytes = result.bytes;
      delete result.bytes;
      postMessage({made: result});
      if (result.complete) {
        Promise.resolve(bytes).then(digestOf).then(function (sum) { postMessage({digest: sum}); }).catch(failed);
      }
    }
    onmessage = function (event) {
      if (event.data === 'run') {
        told = performance.now();
        if (run) begin();
        return;
      }
      prepare(event.data).then(function (ready) {
        run = ready;
        prepared = performance.now();
        if (told) begin();
      }).catch(failed);
    };
    postMessage({started: true});
  }

  // The run in a Worker made from a blob: URL of this script's own
  // functions, which starts from file:// too. It starts while the module
  // compiles, and gets it once compiled. A Worker that the browser
  // refuses, whether at once or before its script has run, rejects with
  // `refused`, and the page runs the program itself; one that fails after
  // that, or gives no answer, rejects with `stopped`. What the run left
  // comes with a promise of its digest, which the Worker answers later.
  function inWorker(compiling) {
    return new Promise(function (resolve, reject) {
      var script = null, thread = null, started = false, watch = null;
      var digest = null;
      function end(settle, value) {
        clearTimeout(watch);
        if (thread) thread.terminate();
        if (script) URL.revokeObjectURL(script);
        settle(value);
      }
      // Once the run's result is in, what follows settles its digest.
      function made(result) {
        resolve(result);
        result.digest = new Promise(function (resolveDigest, rejectDigest) {
          digest = {resolve: resolveDigest, reject: rejectDigest};
        });
        if (!result.complete) end(digest.resolve);
      }
      function failed(thrown) {
        end(digest ? digest.reject : reject, thrown);
      }
      try {
        script = URL.createObjectURL(new Blob(
          ['\'use strict\';\n(' + worker + ')(' + prepare + ', ' + digestOf + ');\n'],
          {type: 'text/javascript'}));
        thread = new Worker(script);
      } catch (error) {
        end(reject, {refused: String(error)});
        return;
      }
      watch = setTimeout(function () { end(reject, {refused: 'it did not start'}); }, PATIENCE_MS);
      thread.onmessage = function (event) {
        var message = event.data;
        if (message.started) {
          started = true;
        } else if (message.running) {
          outcome.runFrom = performance.now();
          clearTimeout(watch);
          watch = setTimeout(function () {
            failed({stopped: 'it gave no answer within ' + PATIENCE_MS / 1000 + ' s of the run\'s start'});
          }, PATIENCE_MS);
        } else if (message.made) {
          made(message.made);
        } else if (message.failed) {
          failed(message.failed);
        } else if (digest && 'digest' in message) {
          end(digest.resolve, message.digest);
        }
      };
      thread.onerror = function (event) {
        event.preventDefault();
        var why = event.message || 'an error with no message';
        if (started) failed({stopped: why}); else end(reject, {refused: why});
      };
      thread.onmessageerror = function () {
        failed({stopped: 'its answer could not be read'});
      };
      compiling.then(function (module) {
        thread.postMessage(module);
        return drawn;
      }).then(function () {
        thread.postMessage('run');
      }, function (thrown) {
        end(reject, thrown);
      });
    });
  }

  // The run in the page itself: prepared at once, and run once the page
  // has been drawn, as in the Worker.
  function inPage(compiling) {
    return compiling.then(prepare).then(function (run) {
      var prepared = performance.now();
      return drawn.then(function () {
        var idleMs = Math.max(0, performance.now() - prepared);
        outcome.runFrom = performance.now();
        var result = run();
        result.idleMs = idleMs;
        return result;
      });
    });
  }

  function decode(base64) {
    var text = atob(base64);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // The tone's length in seconds, from the WAVE header the program wrote:
  // the data chunk's size over the format chunk's bytes per second.
  function secondsOf(header) {
    var view = new DataView(header.buffer, header.byteOffset, header.byteLength);
    return view.getUint32(40, true) / view.getUint32(28, true);
  }
  // Its samples per second, from the format chunk.
  function rateOf(header) {
    return new DataView(header.buffer, header.byteOffset, header.byteLength).getUint32(24, true);
  }
  function spoken(seconds) {
    var minutes = Math.floor(seconds / 60);
    var rest = Math.round((seconds - 60 * minutes) * 100) / 100;
    return minutes + ' minutes ' + rest + ' seconds';
  }

  // The tone's address while it is offered; withdrawn, it is revoked and
  // neither the player nor the link holds it.
  var offered = null;
  var duration = NaN;
  function withdraw() {
    main.className = 'failed';
    link.removeAttribute('href');
    player.removeAttribute('src');
    if (offered) URL.revokeObjectURL(offered);
    offered = null;
  }

  function offerTone(url) {
    offered = url;
    link.href = url;
    player.src = url;
    // The pictures become sliders of the playback: before, they are
    // pictures, and their keys are the page's.
    tracks.forEach(function (track) {
      track.tabIndex = 0;
      track.setAttribute('role', 'slider');
      track.setAttribute('aria-label', track.dataset.label);
      track.setAttribute('aria-valuemin', '0');
      track.setAttribute('aria-valuemax', String(Math.floor(duration)));
    });
    place();
    main.className = '';
  }

  function made(result, totalMs) {
    if (!result.complete) {
      var why = result.fault ? 'The program stopped on a fault (' + result.fault + ')'
        : result.status === null ? 'The run stopped without an exit status'
        : 'The run ended with status ' + result.status;
      fail(why + ' after ' + grouped(result.length) + ' bytes' +
           (result.report ? ': ' + result.report : '') + '. No tone is offered.',
           {status: result.status, length: result.length, report: result.report,
            fault: result.fault ? 'run' : undefined, error: result.fault || undefined});
      return;
    }
    var url;
    try {
      if (result.unkept) throw result.unkept;
      url = URL.createObjectURL(result.tone);
    } catch (error) {
      fail('This browser could not keep its copy of the tone: close other tabs and reload.',
           {fault: 'memory', error: String(error)});
      return;
    }
    duration = secondsOf(result.header);
    document.getElementById('size').textContent = grouped(result.length) + ' bytes';
    document.getElementById('duration').textContent = spoken(duration);
    document.getElementById('time').textContent = Math.round(totalMs) + ' ms';
    say('Made the tone.');
    offerTone(url);
    var fields = {status: 0, length: result.length, report: result.report, where: result.where,
                  runMs: result.runMs, totalMs: totalMs, offeredMs: performance.now(), seconds: duration};
    var digest = document.getElementById('sha256');
    digest.textContent = 'computing…';
    // The Worker's answer, or the digest made here once the tone is offered.
    var digesting = result.digest || Promise.resolve(result.bytes).then(digestOf);
    return digesting.then(function (sum) {
      if (sum === undefined) {
        digest.textContent = 'not computed: this browser offers SubtleCrypto only to a page ' +
          'from a file, https or this machine';
      } else if (sum === null) {
        digest.textContent = 'not computed: the browser refused';
      } else {
        digest.textContent = fields.sha256 = sum;
        digest.className = 'hex';
      }
      finish(fields);
      // The waveform is drawn once the tone is offered and its digest in,
      // from the page's own copy, so that neither waits for it.
      later(function () { drawWaveform(result); });
    });
  }

  // The run begins once the page has been drawn with the line that says
  // that the tone is being made, so that on a phone of one core it does
  // not hold back the first paint.
  var drawn = new Promise(function (resolve) {
    requestAnimationFrame(function () { setTimeout(resolve, 0); });
  });

  function start() {
    say('Making the tone…');
    var compiling = Promise.resolve().then(function () {
      return WebAssembly.compile(decode(TONEGEN_WASM));
    }).catch(function (error) {
      throw {loading: error.name, error: String(error)};
    });
    // Whatever goes wrong, in the run or after it, is said in words.
    inWorker(compiling).then(function (result) {
      result.where = 'worker';
      return result;
    }, function (thrown) {
      if (!thrown || thrown.refused === undefined) throw thrown;
      return inPage(compiling).then(function (result) {
        result.where = 'page';
        return result;
      });
    }).then(function (result) {
      return made(result, performance.now() - begun - (result.idleMs || 0));
    }).catch(function (thrown) {
      withdraw();
      var loading = thrown ? thrown.loading : undefined;
      if (thrown && thrown.stopped !== undefined) {
        fail('The program\'s Worker stopped: ' + thrown.stopped + '. No tone is offered.',
             {fault: 'worker', error: thrown.stopped});
      } else if (loading === 'RangeError') {
        fail('This browser could not give the page the memory that making the tone needs: ' +
             'close other tabs and reload.', {fault: 'memory', error: thrown.error});
      } else if (loading !== undefined) {
        fail('The browser could not load the program: ' + thrown.error + '.', {fault: 'load', error: thrown.error});
      } else {
        var error = thrown && thrown.error !== undefined ? thrown.error : String(thrown);
        fail('The page failed after the run: ' + error + '. No tone is offered.',
             {fault: 'page', error: error});
      }
    });
  }

  // The pictures: a playhead at the playback's time, and a click or a key
  // that seeks there.
  var tracks = Array.prototype.slice.call(document.querySelectorAll('.track'));
  function seconds() {
    return isFinite(player.duration) ? player.duration : duration;
  }
  function place() {
    var t = player.currentTime;
    var left = (PLOT_LEFT + PLOT_WIDTH * Math.min(t / seconds(), 1)) / PICTURE_WIDTH * 100;
    tracks.forEach(function (track) {
      track.querySelector('.playhead').style.left = left + '%';
      track.setAttribute('aria-valuenow', String(Math.floor(t)));
      track.setAttribute('aria-valuetext', clock(t));
    });
    clockLine.textContent = TonegenMoment.format(t) + ' / ' + TonegenMoment.format(seconds());
    if (wave) wave.update();
    if (session && session.setPositionState && isFinite(player.duration)) {
      try {
        session.setPositionState({duration: player.duration, position: Math.min(t, player.duration),
                                  playbackRate: player.playbackRate});
      } catch (error) {
        // A browser that finds the position odd keeps its own.
      }
    }
  }
  function seek(t) {
    if (!offered || !isFinite(t)) return;
    player.currentTime = Math.max(0, Math.min(t, seconds()));
    place();
  }
  function toggle() {
    if (!offered) return;
    if (player.paused) player.play().catch(function () {}); else player.pause();
  }
  function follow() {
    place();
    if (!player.paused) requestAnimationFrame(follow);
  }
  // The controls come once the player knows the tone's length, and are
  // shown once the browser has laid them out, which takes it a frame or
  // two: so that nothing in them moves in sight.
  player.addEventListener('loadedmetadata', function () {
    player.controls = true;
    requestAnimationFrame(function () {
      requestAnimationFrame(function () { player.className = 'shown'; });
    });
  });
  // A player that cannot load the tone (a server's policy may forbid it
  // to play from the page's memory) leaves the download, and says so.
  player.addEventListener('error', function () {
    if (!offered) return;
    say('Made the tone, but the player could not load it: the download below holds it.');
    outcome.playerError = true;
  });
  player.addEventListener('play', follow);
  // The page's own button says what it will do, and follows the player
  // whoever started or stopped it.
  function playing() {
    var on = !player.paused;
    playButton.textContent = on ? 'Pause' : 'Play';
    if (session) session.playbackState = on ? 'playing' : 'paused';
  }
  player.addEventListener('play', playing);
  player.addEventListener('pause', playing);
  player.addEventListener('ended', playing);
  playButton.addEventListener('click', toggle);
  // A time in the address (#t=95, #t=1:35) seeks there once the player
  // knows the tone's length; one that is no time is left alone.
  function fromAddress() {
    var t = TonegenMoment.parse(location.hash, seconds());
    if (t !== null) seek(t);
  }
  player.addEventListener('loadedmetadata', fromAddress);
  addEventListener('hashchange', fromAddress);
  momentButton.addEventListener('click', function () {
    var address = TonegenMoment.link(location.href, player.currentTime);
    function said(text) { copiedLine.textContent = text; }
    var clipboard = navigator.clipboard;
    var copying = clipboard && clipboard.writeText ? clipboard.writeText(address)
      : Promise.reject(new Error('no clipboard'));
    copying.then(function () {
      said('Copied the link: ' + address);
    }, function () {
      said('The browser kept the clipboard from the page; the link is ' + address);
    });
  });
  // Space plays and pauses anywhere but in a control that takes it.
  addEventListener('keydown', function (event) {
    if (event.key !== ' ' || event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey) return;
    var target = event.target;
    if (target.closest && target.closest('button, input, select, textarea, audio, video, a, [contenteditable]')) return;
    if (!offered) return;
    event.preventDefault();
    toggle();
  });

  // The system's media controls: a phone's lock screen, a headset's keys.
  var session = navigator.mediaSession || null;
  if (session) {
    try {
      if (window.MediaMetadata) {
        session.metadata = new MediaMetadata({
          title: 'The tone', artist: 'tonegen',
          artwork: [{src: new URL('sonogram.png', location.href).href, sizes: '1344x498', type: 'image/png'}]});
      }
      var actions = {
        play: function () { if (offered) player.play().catch(function () {}); },
        pause: function () { player.pause(); },
        seekbackward: function (details) { seek(player.currentTime - (details.seekOffset || 10)); },
        seekforward: function (details) { seek(player.currentTime + (details.seekOffset || 10)); },
        seekto: function (details) { seek(details.seekTime); },
      };
      for (var action in actions) {
        try {
          session.setActionHandler(action, actions[action]);
        } catch (error) {
          // An action this browser does not know is left to it.
        }
      }
    } catch (error) {
      session = null;
    }
  }
  player.addEventListener('timeupdate', place);
  player.addEventListener('seeked', place);
  // The time at a pointer's place on a picture, in its plot or not.
  function timeAt(track, clientX) {
    var box = track.querySelector('img').getBoundingClientRect();
    var x = (clientX - box.left) / box.width * PICTURE_WIDTH;
    return Math.max(0, Math.min(1, (x - PLOT_LEFT) / PLOT_WIDTH)) * seconds();
  }
  // A press on a picture seeks, and a drag across it seeks as it goes;
  // the time under the pointer is shown beside it. The drawn waveform
  // does all this itself.
  tracks.forEach(function (track) {
    var under = track.querySelector('.under'), dragging = null;
    function mine() { return offered && !(track === waveTrack && wave); }
    track.addEventListener('pointerdown', function (event) {
      if (!mine() || event.button !== 0) return;
      dragging = event.pointerId;
      track.setPointerCapture(event.pointerId);
      event.preventDefault();
      track.focus({preventScroll: true});
      seek(timeAt(track, event.clientX));
    });
    track.addEventListener('pointermove', function (event) {
      if (!mine()) return;
      var t = timeAt(track, event.clientX);
      if (event.pointerType !== 'touch') {
        var box = track.getBoundingClientRect();
        under.textContent = TonegenMoment.format(t);
        under.style.left = (event.clientX - box.left) + 'px';
        under.classList.toggle('flip', event.clientX - box.left > box.width / 2);
        under.classList.add('shown');
      }
      if (dragging === event.pointerId) seek(t);
    });
    function lift(event) {
      if (dragging === event.pointerId) dragging = null;
    }
    track.addEventListener('pointerup', lift);
    track.addEventListener('pointercancel', lift);
    track.addEventListener('pointerleave', function () { under.classList.remove('shown'); });
    track.addEventListener('dragstart', function (event) { event.preventDefault(); });
    track.addEventListener('keydown', function (event) {
      if (event.defaultPrevented) return;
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

  // The waveform drawn from the made bytes in place of its picture, which
  // stays where the browser refuses the canvas.
  var waveTrack = document.getElementById('waveform-track');
  var wave = null;
  function later(task) {
    setTimeout(task, 0);
  }
  function drawWaveform(result) {
    var box = null;
    function refused(why) {
      if (wave) wave.destroy();
      wave = null;
      if (box) box.remove();
      waveTrack.classList.remove('drawn');
      outcome.waveform = 'picture';
      if (why) outcome.waveformError = String(why);
    }
    return Promise.resolve(result.bytes || result.tone.arrayBuffer()).then(function (bytes) {
      if (!offered) return;
      box = document.createElement('div');
      box.className = 'waveform';
      waveTrack.prepend(box);
      waveTrack.classList.add('drawn');
      wave = TonegenWaveform.create(box, {
        bytes: new Uint8Array(bytes.buffer || bytes, bytes.byteOffset || 0, bytes.byteLength),
        rate: rateOf(result.header),
        keys: waveTrack, height: 'var(--wave-height, auto)', seek: seek,
        time: function () { return player.currentTime; },
        playing: function () { return !player.paused; },
        // The canvas shows it; the track's own line holds it too, unseen.
        pointer: function (at) {
          waveTrack.querySelector('.under').textContent = at
            ? TonegenMoment.format(at.time) + ' sample ' + at.sample + ' byte ' + at.byte : '';
        },
        failed: refused,
      });
      if (!wave) return refused();
      outcome.waveform = 'drawn';
      outcome.wave = wave;
    }).catch(refused);
  }

  start();
})();
