// SPDX-License-Identifier: MIT
// The page in a real browser: page-test.mjs BROWSER SITE SHA256_FILE SHOTS
//
// BROWSER is chromium or firefox. The page from SITE, opened from file://
// and from a server on 127.0.0.1, must make the whole tone in a Worker
// with status 0 and the SHA-256 that SHA256_FILE holds, with nothing on
// the page moving meanwhile; the browser's own WAVE reader must read its
// length, and play it; the download link, followed from the keyboard,
// must give the same bytes as tone.wav; the playhead must follow the
// playback, and a click or a key on a picture seek it; and no request may
// leave the page's folder or host. While the tone is made the page must
// answer keys, and hold its main thread for no long task, in Chromium
// slowed 4 times. Where no Worker starts, it must make the tone itself.
// Without WebAssembly, without JavaScript, short of memory, after a failed
// run and with a Worker that dies, the page must say so and offer no tone;
// with its scripts late it must say that it is loading, and with one
// missing, which. Screenshots at a desktop's and a phone's width go to the
// folder SHOTS and must not be blank. The waveform must be drawn on a
// canvas in place of its picture, which stays where the canvas is refused.
// After a seek the readout must say m:ss.ss; Space, on the page and on a
// picture, must play and pause without scrolling; both pictures must tell
// the time under the pointer; a drag across the spectrogram must seek as
// it goes; #t= must open at its time; "Link to this moment" must copy the
// address with the time; the media session must have its metadata and
// handlers. Light and dark screenshots, the waveform whole and at the
// closest zoom, go to SHOTS too.
//
// Where the browser is missing it exits 3, and says nothing: web-test
// then names it as a tool the test needs.
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {findBrowser, launch, outcomeOf, proxyCatcher, serve} from '../../harness/browsers.mjs';
import {checks} from './checks.mjs';

const [kind, siteArg, shaFile, shotsArg] = process.argv.slice(2);
const site = path.resolve(siteArg);
const shots = path.resolve(shotsArg);
const FILE_LENGTH = 16711724;
const DURATION = 16711680 / 44100;
const expectedSha = fs.readFileSync(shaFile, 'utf8').split('\n')
  .find((line) => /^[0-9a-f]{64} /.test(line)).slice(0, 64);

// A missing browser exits 3, which web-test hands to tests/tools/need.
const executable = findBrowser(kind);
if (!executable) process.exit(3);

// Every run of the browser is bounded: past 90 s the test fails.
const {check, finish} = checks(kind, 90);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// A page whose every request is intercepted: allowed only inside `base`
// (the site's folder or the server's host), or in the page's own memory:
// its blob: URLs, and the data: URLs of the icons of the browser's own
// audio player.
async function guardedPage(context, base, requests) {
  const page = await context.newPage();
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    const inside = url.startsWith(base) || url.startsWith('blob:') || url.startsWith('data:');
    requests.push({url, inside});
    if (inside) request.continue(); else request.abort();
  });
  return page;
}

// Waits up to `ms` for the predicate to hold in the page.
async function until(page, predicate, arg, ms = 5000) {
  try {
    await page.waitForFunction(predicate, {timeout: ms, polling: 50}, arg);
    return true;
  } catch {
    return false;
  }
}

// What the page does as it loads, recorded from its start: the status
// line's texts from the first the page's script gave it on (the page's
// own first line, "Loading the page…", left out); the layout
// shifts and the main thread's long tasks, where the browser reports them;
// how late each key reached the page; and where the pictures and the
// footer stood at the first frame after the page was parsed.
async function watch(page) {
  await page.evaluateOnNewDocument(() => {
    const seen = window.tonegenSeen = {said: [], shifts: [], longTasks: [], keys: [], types: []};
    const observe = (type, record) => {
      if (!(PerformanceObserver.supportedEntryTypes || []).includes(type)) return;
      seen.types.push(type);
      new PerformanceObserver((list) => list.getEntries().forEach((entry) => record(entry)))
        .observe({type, buffered: true});
    };
    observe('layout-shift', (entry) => seen.shifts.push({at: entry.startTime, value: entry.value}));
    observe('longtask', (entry) => seen.longTasks.push({at: entry.startTime, ms: entry.duration}));
    addEventListener('keydown', (event) =>
      seen.keys.push({at: event.timeStamp, late: performance.now() - event.timeStamp}), true);
    seen.places = () => ['#sonogram-track', '#waveform-track', 'footer'].map((selector) =>
      Math.round(document.querySelector(selector).getBoundingClientRect().top + scrollY));
    // The line is watched from when it is parsed, before any script runs.
    const lineWatch = new MutationObserver(() => {
      const line = document.getElementById('status');
      if (!line) return;
      lineWatch.disconnect();
      const say = () => { if (line.textContent !== 'Loading the page…') seen.said.push(line.textContent); };
      say();
      new MutationObserver(say).observe(line, {childList: true, characterData: true, subtree: true});
    });
    lineWatch.observe(document, {childList: true, subtree: true});
    // The places at the first frame once the footer is parsed.
    const footerWatch = new MutationObserver(() => {
      if (!document.querySelector('footer')) return;
      footerWatch.disconnect();
      requestAnimationFrame(() => { seen.firstPlaces = seen.places(); });
    });
    footerWatch.observe(document, {childList: true, subtree: true});
  });
}

// Nothing moved from the first paint to the tone offered and its player
// shown: no layout shift where the browser reports them, and the pictures
// and the footer where they first stood.
async function theStillness(page, what) {
  await until(page, () => document.getElementById('player').controls);
  await sleep(300);
  const still = await page.evaluate(() => {
    const seen = window.tonegenSeen;
    return {shift: seen.shifts.reduce((sum, s) => sum + s.value, 0),
            observed: seen.types.includes('layout-shift'), first: seen.firstPlaces, last: seen.places()};
  });
  check(`${what}: no layout shift until the tone is offered and its player shown` +
        `${still.observed ? '' : ' (the pictures and the footer where they first stood)'}`,
    still.shift === 0 && JSON.stringify(still.first) === JSON.stringify(still.last), JSON.stringify(still));
}

async function theTone(page, where) {
  const result = await outcomeOf(page);
  const said = await page.evaluate(() => window.tonegenSeen.said);
  check(`${where}: "Making the tone…" while it works, then "Made the tone.", never a missing file`,
    said[0] === 'Making the tone…' && said[said.length - 1] === 'Made the tone.' &&
    !said.some((line) => /did not load/.test(line)), JSON.stringify(said));
  check(`${where}: status 0, the run in a Worker`, result.status === 0 && result.where === 'worker',
    `status ${result.status} ${result.fault || ''} ${result.error || ''}, run in the ${result.where}`);
  check(`${where}: ${FILE_LENGTH} bytes`, result.length === FILE_LENGTH, `${result.length}`);
  check(`${where}: SHA-256 by SubtleCrypto`, result.sha256 === expectedSha, result.sha256);
  const shown = await page.evaluate(() => ({
    size: document.getElementById('size').textContent,
    duration: document.getElementById('duration').textContent,
    sha: document.getElementById('sha256').textContent,
    time: document.getElementById('time').textContent,
    factsShown: getComputedStyle(document.getElementById('facts')).visibility === 'visible',
  }));
  check(`${where}: size, length, digest and time shown`,
    shown.factsShown && shown.size === '16,711,724 bytes' && shown.duration === '6 minutes 18.95 seconds' &&
    shown.sha === expectedSha && /^\d+ ms$/.test(shown.time), JSON.stringify(shown));
  const noscript = await page.evaluate(() => ({
    height: document.querySelector('noscript').getBoundingClientRect().height,
    line: !!document.getElementById('no-script'),
  }));
  check(`${where}: with JavaScript on, the noscript line takes no room`, noscript.height === 0 && !noscript.line,
    JSON.stringify(noscript));
  await theStillness(page, where);
  if (kind === 'chromium') {
    const named = await page.accessibility.snapshot({root: await page.$('#player'), interestingOnly: false});
    check(`${where}: the player, shown, has a name for assistive technology`, !!named?.name,
      JSON.stringify({role: named?.role, name: named?.name}));
  }
  return result;
}

// While the tone is made, from the run's start to the digest, the page
// answers: keys pressed all along reach it within 100 ms, and, where the
// browser reports them, no task holds its main thread for more than 50 ms.
// Chromium's processor is slowed 4 times.
async function theRunAside(context, url) {
  const page = await context.newPage();
  await watch(page);
  if (kind === 'chromium') {
    const session = await page.createCDPSession();
    await session.send('Emulation.setCPUThrottlingRate', {rate: 4});
  }
  const loading = page.goto(url);
  while (!(await page.evaluate(() => window.tonegen?.done).catch(() => false))) {
    await page.keyboard.press('Shift').catch(() => {});
  }
  await loading;
  const seen = await page.evaluate(() => {
    const {runFrom, doneMs, where, status} = window.tonegen;
    const during = (at) => at >= runFrom && at <= doneMs;
    return {where, status, ms: Math.round(doneMs - runFrom), observed: window.tonegenSeen.types.includes('longtask'),
            keys: window.tonegenSeen.keys.filter((key) => during(key.at)).map((key) => Math.round(key.late)),
            tasks: window.tonegenSeen.longTasks.filter((task) => task.at + task.ms >= runFrom && task.at <= doneMs)
              .map((task) => Math.round(task.ms))};
  });
  await page.close();
  const slowed = kind === 'chromium' ? ' at 4 times slower' : '';
  check(`while the tone is made${slowed}: every key handled within 100 ms`,
    seen.status === 0 && seen.keys.length > 0 && seen.keys.every((late) => late <= 100), JSON.stringify(seen));
  if (seen.observed) {
    check(`while the tone is made${slowed}: no main-thread task over 50 ms`,
      seen.status === 0 && seen.tasks.every((ms) => ms <= 50), JSON.stringify(seen));
  }
}

async function theAudio(page, where) {
  await until(page, () => document.getElementById('player').readyState >= 1, null, 10000);
  const duration = await page.evaluate(() => document.getElementById('player').duration);
  check(`${where}: the audio's duration is 378.95 s`, Math.abs(duration - 378.95) <= 0.001, `${duration}`);
  const played = await page.evaluate(async () => {
    const player = document.getElementById('player');
    try {
      await player.play();
    } catch (error) {
      return {error: String(error)};
    }
    const before = player.currentTime;
    await new Promise((resolve) => setTimeout(resolve, 400));
    // The playhead's place in 30 frames in a row.
    const head = document.querySelector('#sonogram-track .playhead');
    const places = [];
    await new Promise((resolve) => {
      const look = () => {
        places.push(head.style.left);
        if (places.length < 30) requestAnimationFrame(look); else resolve();
      };
      requestAnimationFrame(look);
    });
    const after = player.currentTime;
    player.pause();
    return {before, after, places: new Set(places).size};
  });
  check(`${where}: currentTime advances after play()`,
    !played.error && played.after - played.before > 0.2, JSON.stringify(played));
  // timeupdate comes four times a second or so, at most 3 times in these
  // frames; the browser's clock moves in most frames.
  check(`${where}: while playing, the playhead moves with the frames, not only at timeupdate`, played.places >= 8,
    `${played.places} places in 30 frames`);
}

// Where the playhead stands, in pixels from the picture's left, and where
// the time t puts it.
async function playheadAt(page, id) {
  return page.evaluate((id) => {
    const track = document.getElementById(id);
    const picture = track.querySelector('img').getBoundingClientRect();
    const head = track.querySelector('.playhead').getBoundingClientRect();
    return {x: head.left + head.width / 2 - picture.left, width: picture.width, left: picture.left,
            top: picture.top, height: picture.height};
  }, id);
}
const plotX = (t, width) => (58 + 1200 * t / DURATION) / 1344 * width;

// The drawn waveform's plot in the window's CSS pixels, and its view in
// samples; null where the page kept the picture.
async function wavePlot(page) {
  await until(page, () => window.tonegen.waveform);
  return page.evaluate(() => {
    const wave = window.tonegen.wave;
    if (!wave) return null;
    const r = wave.canvas.getBoundingClientRect(), p = wave.plot();
    return {x: r.left + p.left / p.ratio, y: r.top + p.top / p.ratio, width: p.width / p.ratio,
            height: p.height / p.ratio, view: wave.view()};
  });
}

async function thePictures(page, where) {
  await page.evaluate(() => {
    const p = document.getElementById('player');
    return new Promise((resolve) => {
      p.addEventListener('seeked', resolve, {once: true});
      p.currentTime = 100;
    });
  });
  await sleep(100);
  const at = await playheadAt(page, 'sonogram-track');
  check(`${where}: the sonogram's playhead at currentTime 100 s`,
    Math.abs(at.x - plotX(100, at.width)) <= 2, `${at.x.toFixed(1)} px, wanted ${plotX(100, at.width).toFixed(1)}`);
  const drawn = await page.evaluate(() => ({
    waveform: window.tonegen.waveform, error: window.tonegen.waveformError,
    picture: document.querySelector('#waveform-track img').getClientRects().length,
    canvas: !!document.querySelector('#waveform-track canvas')}));
  check(`${where}: the waveform drawn on a canvas in place of its picture`,
    drawn.waveform === 'drawn' && drawn.canvas && drawn.picture === 0, JSON.stringify(drawn));
  // Drawn where it stands: at 30 s, in a held stretch (black on the
  // spectrogram, blank on the waveform), a column of the playhead's
  // colour, and none 8 pixels either side.
  await page.evaluate(() => new Promise((resolve) => {
    const p = document.getElementById('player');
    p.addEventListener('seeked', resolve, {once: true});
    p.currentTime = 30;
    document.getElementById('sonogram-track').scrollIntoView({block: 'start'});
  }));
  await sleep(200);
  const shot = path.join(shots, `${kind}-playhead.png`);
  await page.screenshot({path: shot});
  const [sonogramBox] = await boxesOf(page, ['#sonogram-track img'], true);
  const plot = await wavePlot(page);
  const heads = await pixels(page, shot, [
    {x: sonogramBox.x + plotX(30, sonogramBox.width) - 10, y: sonogramBox.y, width: 20, height: sonogramBox.height},
    plot ? {x: plot.x + plot.width * 30 / DURATION - 10, y: plot.y, width: 20, height: plot.height}
      : {x: 0, y: 0, width: 1, height: 1}]);
  heads.boxed.forEach((head, i) => {
    check(`${where}: the ${['sonogram', 'waveform'][i]}'s playhead drawn at 30 s`,
      head.playhead > 0.9 && head.beside < 0.1,
      `${(head.playhead * 100).toFixed(0)}% of its column, ${(head.beside * 100).toFixed(0)}% beside`);
  });
  // With forced colours, as a high-contrast theme sets them, the same.
  if (kind === 'chromium') {
    const session = await page.createCDPSession();
    await session.send('Emulation.setEmulatedMedia', {features: [{name: 'forced-colors', value: 'active'}]});
    await sleep(200);
    const forced = path.join(shots, `${kind}-playhead-forced.png`);
    await page.screenshot({path: forced});
    // The waveform takes the system's highlight for its playhead then,
    // which its own test checks.
    const seenForced = await pixels(page, forced, [
      {x: sonogramBox.x + plotX(30, sonogramBox.width) - 10, y: sonogramBox.y, width: 20, height: sonogramBox.height}]);
    await session.send('Emulation.setEmulatedMedia', {features: [{name: 'forced-colors', value: 'none'}]});
    await session.detach();
    seenForced.boxed.forEach((head, i) => {
      check(`${where}: with forced colours, the ${['sonogram', 'waveform'][i]}'s playhead drawn at 30 s`,
        head.playhead > 0.9 && head.beside < 0.1,
        `${(head.playhead * 100).toFixed(0)}% of its column, ${(head.beside * 100).toFixed(0)}% beside`);
    });
  }
  // A click on the spectrogram at 250 s.
  const box = await playheadAt(page, 'sonogram-track');
  await page.evaluate(() => document.getElementById('sonogram-track').scrollIntoView({block: 'center'}));
  const seen = await playheadAt(page, 'sonogram-track');
  await page.mouse.click(seen.left + plotX(250, box.width), seen.top + seen.height / 2);
  await until(page, () => Math.abs(document.getElementById('player').currentTime - 250) < 1, null, 3000);
  const clicked = await page.evaluate(() => document.getElementById('player').currentTime);
  check(`${where}: a click on the spectrogram seeks there`, Math.abs(clicked - 250) < 1, `${clicked}`);
  const after = await playheadAt(page, 'sonogram-track');
  check(`${where}: the playhead moves with the seek`, Math.abs(after.x - plotX(clicked, after.width)) <= 2,
    `${after.x.toFixed(1)} px`);
  // By keyboard, on the waveform: each key and the time it seeks to, the
  // slider's value and text then; the page never scrolls.
  await page.focus('#waveform-track');
  const scrolled = await page.evaluate(() => scrollY);
  const keys = [['Home', 0, '0:00'], ['ArrowRight', 5, '0:05'], ['ArrowRight', 10, '0:10'], ['ArrowRight', 15, '0:15'],
    ['ArrowUp', 20, '0:20'], ['ArrowDown', 15, '0:15'], ['PageUp', 45, '0:45'], ['PageDown', 15, '0:15'],
    ['ArrowLeft', 10, '0:10'], ['End', 378.95, '6:18']];
  const missed = [];
  for (const [key, t, text] of keys) {
    await page.keyboard.press(key);
    await until(page, (t) => Math.abs(document.getElementById('player').currentTime - t) < 0.1, t, 3000);
    const at = await page.evaluate(() => {
      const track = document.getElementById('waveform-track');
      return {t: document.getElementById('player').currentTime, now: track.getAttribute('aria-valuenow'),
              max: track.getAttribute('aria-valuemax'), text: track.getAttribute('aria-valuetext'), y: scrollY};
    });
    if (Math.abs(at.t - t) >= 0.1 || at.now !== String(Math.floor(t)) || at.text !== text || at.y !== scrolled) {
      missed.push(`${key}: ${JSON.stringify(at)}`);
    }
    if (key === 'End' && at.now !== at.max) missed.push(`End: aria-valuenow ${at.now}, aria-valuemax ${at.max}`);
  }
  check(`${where}: the keys on the waveform seek, the slider tells it, the page stays`, missed.length === 0,
    missed.join('; '));
}

// m:ss.ss of a time in seconds, rounded to the hundredth.
function mss(t) {
  const hundredths = Math.round(t * 100);
  const s = Math.floor(hundredths / 100);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}.${String(hundredths % 100).padStart(2, '0')}`;
}
const seekTo = (page, t) => page.evaluate((t) => new Promise((resolve) => {
  const p = document.getElementById('player');
  p.addEventListener('seeked', resolve, {once: true});
  p.currentTime = t;
}), t);

// The page's own controls and what the pictures tell and take: the
// readout after a seek, the play button and Space (on the page and on a
// picture, never scrolling), the time under the pointer on both pictures,
// a drag across the spectrogram, the fragments #t=, "Link to this moment"
// and the system's media controls.
async function theMoments(context, url) {
  const page = await context.newPage();
  await page.setViewport({width: 1280, height: 900});
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  // The media session's handlers, as the page sets them.
  await page.evaluateOnNewDocument(() => {
    window.tonegenActions = {};
    const session = navigator.mediaSession;
    if (!session) return;
    const own = session.setActionHandler.bind(session);
    session.setActionHandler = (action, handler) => { window.tonegenActions[action] = handler; own(action, handler); };
  });
  await page.goto(url);
  await outcomeOf(page);
  await until(page, () => document.getElementById('player').readyState >= 1, null, 10000);
  await seekTo(page, 95.25);
  const readout = await page.evaluate(() => document.getElementById('clock').textContent);
  check('after a seek to 95.25 s, the readout says 1:35.25 / 6:18.95', readout === '1:35.25 / 6:18.95', readout);

  // Space with the focus on the page, then on the spectrogram; the play
  // button follows.
  await page.evaluate(() => { document.activeElement?.blur(); window.scrollTo(0, 300); });
  const spaced = [];
  for (const on of ['the page', 'a picture']) {
    if (on === 'a picture') await page.focus('#sonogram-track');
    const y = await page.evaluate(() => scrollY);
    await page.keyboard.press(' ');
    await until(page, () => !document.getElementById('player').paused &&
      document.getElementById('play').textContent === 'Pause', null, 3000);
    const playing = await page.evaluate(() => ({paused: document.getElementById('player').paused,
      button: document.getElementById('play').textContent}));
    await sleep(200);
    await page.keyboard.press(' ');
    await until(page, () => document.getElementById('player').paused &&
      document.getElementById('play').textContent === 'Play', null, 3000);
    const stopped = await page.evaluate(() => ({paused: document.getElementById('player').paused,
      button: document.getElementById('play').textContent, y: scrollY}));
    check(`Space on ${on} plays and pauses, the button follows, no scroll`,
      !playing.paused && playing.button === 'Pause' && stopped.paused && stopped.button === 'Play' && stopped.y === y,
      JSON.stringify({y, playing, stopped}));
    spaced.push(stopped);
  }

  // The time under the pointer at three points of each picture.
  await page.evaluate(() => document.getElementById('sonogram-track').scrollIntoView({block: 'center'}));
  const sono = await playheadAt(page, 'sonogram-track');
  const under = [];
  for (const t of [20, 150.5, 360]) {
    const x = Math.round(sono.left + plotX(t, sono.width));
    await page.mouse.move(x, sono.top + sono.height / 2);
    const wanted = mss((((x - sono.left) / sono.width * 1344) - 58) / 1200 * DURATION);
    const shown = await page.evaluate(() => {
      const line = document.querySelector('#sonogram-track .under');
      return {text: line.textContent, visible: getComputedStyle(line).visibility === 'visible'};
    });
    if (shown.text !== wanted || !shown.visible) under.push(`${t} s: ${JSON.stringify(shown)}, wanted ${wanted}`);
  }
  check('the time under the pointer at three points of the spectrogram', under.length === 0, under.join('; '));
  await page.evaluate(() => document.getElementById('waveform-track').scrollIntoView({block: 'center'}));
  const plot = await wavePlot(page);
  // The file's bytes, as the download gives them, kept in the page.
  await page.evaluate(async () => {
    window.tonegenFile = new Uint8Array(await (await fetch(document.getElementById('download').href)).arrayBuffer());
  });
  const waveUnder = [];
  for (const f of [0.1, 0.5, 0.93]) {
    const x = Math.round(plot.x + f * plot.width);
    await page.mouse.move(x, plot.y + plot.height / 2);
    const sample = Math.floor((x - plot.x) / plot.width * (FILE_LENGTH - 44));
    const text = await page.evaluate(() => document.querySelector('#waveform-track .under').textContent);
    const m = /^(\d+:\d\d\.\d\d) sample (\d+) byte (\d+)$/.exec(text);
    // The sample's byte from the file itself, its time from the rate.
    const byte = m && await page.evaluate((n) => window.tonegenFile[44 + n], Number(m[2]));
    if (!m || Math.abs(Number(m[2]) - sample) > 1 || Number(m[3]) !== byte ||
        m[1] !== mss((x - plot.x) / plot.width * DURATION)) {
      waveUnder.push(`${f}: "${text}", wanted about sample ${sample} at ${mss((x - plot.x) / plot.width * DURATION)}`);
    }
  }
  check('the time, sample and byte under the pointer at three points of the waveform', waveUnder.length === 0,
    waveUnder.join('; '));

  // A drag across the spectrogram from 50 s to 200 s: several seeks on the
  // way, the last where the pointer stopped, and no drag of the image.
  await page.evaluate(() => {
    window.tonegenSeeks = [];
    window.tonegenDrags = 0;
    document.getElementById('player').addEventListener('seeking', (e) => window.tonegenSeeks.push(e.target.currentTime));
    document.addEventListener('dragstart', () => window.tonegenDrags++, true);
    document.getElementById('sonogram-track').scrollIntoView({block: 'center'});
  });
  const box = await playheadAt(page, 'sonogram-track');
  const y = box.top + box.height / 2;
  await page.mouse.move(box.left + plotX(50, box.width), y);
  await page.mouse.down();
  for (const t of [80, 110, 140, 170, 200]) {
    await page.mouse.move(box.left + plotX(t, box.width), y, {steps: 3});
    await sleep(50);
  }
  await page.mouse.up();
  await sleep(200);
  const dragged = await page.evaluate(() => ({seeks: window.tonegenSeeks.map((t) => Math.round(t)),
    drags: window.tonegenDrags, t: document.getElementById('player').currentTime}));
  check('a drag across the spectrogram seeks as it goes and ends where the pointer stopped, no image drag',
    new Set(dragged.seeks).size >= 4 && Math.abs(dragged.t - 200) < 1 && dragged.drags === 0, JSON.stringify(dragged));

  // "Link to this moment", with the clipboard taking it and refusing it.
  await seekTo(page, 95.25);
  const links = [];
  for (const take of [true, false]) {
    const said = await page.evaluate(async (take) => {
      let copied = null;
      Object.defineProperty(navigator, 'clipboard', {configurable: true, value: {writeText: (text) => {
        copied = text;
        return take ? Promise.resolve() : Promise.reject(new DOMException('refused', 'NotAllowedError'));
      }}});
      document.getElementById('moment').click();
      await new Promise((resolve) => setTimeout(resolve, 100));
      return {copied, said: document.getElementById('copied').textContent};
    }, take);
    links.push(said);
  }
  const address = new URL(url);
  address.hash = 't=95.25';
  check('"Link to this moment" copies the address at 95.25 s, and says so; a refused clipboard said, with the link',
    links[0].copied === address.href && links[0].said.includes(address.href) && /Copied/.test(links[0].said) &&
    /refused|kept the clipboard/.test(links[1].said) && links[1].said.includes(address.href), JSON.stringify(links));

  // The system's media controls, where the browser has them.
  const media = await page.evaluate(async () => {
    const session = navigator.mediaSession;
    if (!session) return null;
    const p = document.getElementById('player');
    const m = session.metadata;
    const a = window.tonegenActions;
    const times = [];
    const settle = () => new Promise((resolve) => setTimeout(resolve, 100));
    a.seekto?.({action: 'seekto', seekTime: 200}); await settle(); times.push(p.currentTime);
    a.seekforward?.({action: 'seekforward'}); await settle(); times.push(p.currentTime);
    a.seekbackward?.({action: 'seekbackward', seekOffset: 30}); await settle(); times.push(p.currentTime);
    a.play?.({action: 'play'}); await settle(); const played = !p.paused;
    a.pause?.({action: 'pause'}); await settle();
    return {title: m?.title, artist: m?.artist, artwork: m?.artwork?.[0]?.src, actions: Object.keys(a).sort(),
            times: times.map((t) => Math.round(t * 100) / 100), played, paused: p.paused};
  });
  if (media) {
    check('Media Session: title, artist tonegen, the spectrogram as artwork; play, pause, seek to, forward, back',
      media.title && media.artist === 'tonegen' && /\/sonogram\.png$/.test(media.artwork) &&
      JSON.stringify(media.actions) === JSON.stringify(['pause', 'play', 'seekbackward', 'seekforward', 'seekto']) &&
      JSON.stringify(media.times) === JSON.stringify([200, 210, 180]) && media.played && media.paused,
      JSON.stringify(media));
  }
  await page.close();

  // Fragments: a time seeks there once the tone is made; one that is no
  // time is ignored, one past the end goes to the end, never a fault.
  const fragments = [['#t=95', 95], ['#t=1:35', 95], ['#t=abc', 0], ['#t=9999', DURATION]];
  const missed = [];
  for (const [fragment, t] of fragments) {
    const opened = await context.newPage();
    const faults = [];
    opened.on('pageerror', (error) => faults.push(String(error)));
    await opened.goto(url + fragment);
    const result = await outcomeOf(opened);
    await until(opened, (t) => Math.abs(document.getElementById('player').currentTime - t) <= 0.05, t, 5000);
    const at = await opened.evaluate(() => document.getElementById('player').currentTime);
    if (result.status !== 0 || Math.abs(at - t) > 0.05 || faults.length) {
      missed.push(`${fragment}: at ${at}, status ${result.status} ${faults.join(' ')}`);
    }
    await opened.close();
  }
  check('#t=95 and #t=1:35 open at 95 s, #t=abc at 0, #t=9999 at the end, with no fault', missed.length === 0,
    missed.join('; '));

  // A browser that refuses the canvas a 2D context: the waveform's
  // picture stays, with its playhead, and the tone is offered as ever.
  const refused = await context.newPage();
  const refusedErrors = [];
  refused.on('pageerror', (error) => refusedErrors.push(String(error)));
  await refused.evaluateOnNewDocument(() => {
    if (typeof HTMLCanvasElement === 'function') HTMLCanvasElement.prototype.getContext = () => null;
  });
  await refused.goto(url);
  const refusedResult = await outcomeOf(refused);
  await until(refused, () => window.tonegen.waveform);
  const kept = await refused.evaluate(() => ({
    waveform: window.tonegen.waveform, said: document.getElementById('status').textContent,
    picture: document.querySelector('#waveform-track img').getClientRects().length,
    head: getComputedStyle(document.querySelector('#waveform-track .playhead')).display,
    canvas: !!document.querySelector('#waveform-track canvas')}));
  await refused.close();
  check('a canvas refused: the waveform\'s picture and playhead stay, the tone offered, no error',
    refusedResult.status === 0 && kept.waveform === 'picture' && kept.picture === 1 && kept.head !== 'none' &&
    !kept.canvas && kept.said === 'Made the tone.' && refusedErrors.length === 0,
    JSON.stringify({kept, errors: refusedErrors}));
  check('no script error through all of this', errors.length === 0, errors.join('; '));
}

// Tab from the top of the page to the download link, Enter, and the file.
async function theDownload(page, folder, where) {
  await page.evaluate(() => { document.activeElement?.blur(); window.scrollTo(0, 0); });
  let reached = false;
  for (let i = 0; i < 30 && !reached; i++) {
    await page.keyboard.press('Tab');
    reached = await page.evaluate(() => document.activeElement?.id === 'download');
  }
  check(`${where}: the download link is reached with Tab`, reached);
  const link = await page.evaluate(() => {
    const a = document.getElementById('download');
    return a && {text: a.textContent, download: a.getAttribute('download'), href: a.href};
  });
  check(`${where}: "Download tone.wav", download="tone.wav", a blob: URL`,
    link && link.text === 'Download tone.wav' && link.download === 'tone.wav' && link.href.startsWith('blob:'),
    JSON.stringify(link));
  if (!reached) return;
  await page.keyboard.press('Enter');
  const file = path.join(folder, 'tone.wav');
  const started = Date.now();
  while (Date.now() - started < 15000) {
    const partial = fs.readdirSync(folder).some((name) => /\.(crdownload|part)$/.test(name));
    if (!partial && fs.existsSync(file) && fs.statSync(file).size >= FILE_LENGTH) break;
    await sleep(100);
  }
  await sleep(200);
  const names = fs.readdirSync(folder);
  const bytes = fs.existsSync(file) ? fs.readFileSync(file) : Buffer.alloc(0);
  check(`${where}: the download is tone.wav, the same bytes`,
    bytes.length === FILE_LENGTH && sha256(bytes) === expectedSha, `${names.join(', ')}: ${bytes.length} bytes`);
  for (const name of names) fs.rmSync(path.join(folder, name), {force: true});
}

// Every request the page's interception saw must be inside, and the
// proxy that the browser sends every other host's requests to must have
// been asked for nothing but the browser's own services (Firefox's remote
// settings, Chromium's clock, updates and accounts, which they ask for
// whatever the page); in Chromium the interception sees any page's
// request for those hosts. Firefox's WebDriver BiDi shows a
// page from a file: URL its requests for other hosts but not for its own
// files, which there go unseen.
const browsersOwn = {
  firefox: /^https?:\/\/[^/]*\.(mozilla\.com|mozilla\.net|mozilla\.org|firefox\.com)(:\d+)?\//,
  chromium: /^https?:\/\/[^/]*\.(google\.com|googleapis\.com|gvt1\.com)(:\d+)?\//,
}[kind];
function theRequests(requests, where, unseen = false) {
  const outside = requests.filter((r) => !r.inside).map((r) => r.url.slice(0, 100));
  const seen = new Set(requests.map((r) => path.basename(new URL(r.url).pathname)));
  const wanted = ['style.css', 'tonegen-wasm.js', 'page.js', 'sonogram.png', 'waveform.png'];
  check(`${where}: every request intercepted, none outside the page's own`,
    outside.length === 0 && (unseen || wanted.every((name) => seen.has(name))),
    `${requests.length} requests; outside: ${outside.join(' ') || 'none'}`);
}

// Whether the pictures are sliders (a role, a place in the tab order) and
// the hint to seek with them is shown: only once a tone exists.
const sliders = () => ({
  live: [...document.querySelectorAll('.track')].some((t) => t.getAttribute('role') === 'slider' || t.tabIndex >= 0),
  hint: [...document.querySelectorAll('.hint')].some((h) => /Click a picture/.test(h.textContent) &&
    h.getClientRects().length > 0 && getComputedStyle(h).visibility === 'visible'),
});

// The page with a change made before its script runs, in the page and in
// every script it makes for a Worker: the line it shows, whether it offers
// a tone, and whether its pictures are sliders. With `look`, what that
// function gives in the page as well.
async function faultLine(context, url, change, arg, look) {
  const page = await context.newPage();
  await watch(page);
  if (change) {
    await page.evaluateOnNewDocument((source, arg) => {
      const change = new Function('arg', `(${source})(arg);`);
      change(arg);
      const OwnBlob = Blob;
      window.Blob = class extends OwnBlob {
        constructor(parts, options) {
          super(options?.type === 'text/javascript'
            ? [`(${source})(${JSON.stringify(arg)});\n`, ...parts] : parts, options);
        }
      };
    }, change.toString(), arg);
  }
  await page.goto(url);
  const result = await outcomeOf(page, 30000);
  const shown = await page.evaluate((sliders) => ({
    status: document.getElementById('status').textContent,
    fault: document.getElementById('status').classList.contains('fault'),
    said: window.tonegenSeen.said,
    download: document.getElementById('download').hasAttribute('href'),
    audio: document.getElementById('player').hasAttribute('src'),
    sliders: new Function(`return (${sliders})();`)(),
  }), sliders.toString());
  const looked = look ? await page.evaluate(look) : undefined;
  await page.close();
  return {result, shown, looked};
}

async function theFaults(context, url) {
  const noWasm = await faultLine(context, url, () => { delete globalThis.WebAssembly; });
  check('without WebAssembly: its line in words, no tone, the pictures no sliders',
    noWasm.shown.fault && /^This browser has WebAssembly turned off, or lacks it/.test(noWasm.shown.status) &&
    !noWasm.shown.download && !noWasm.shown.sliders.live && !noWasm.shown.sliders.hint,
    JSON.stringify(noWasm.shown));

  const noCompile = await faultLine(context, url, () => {
    WebAssembly.compile = () => Promise.reject(new WebAssembly.CompileError('a CompileError for the test'));
  });
  check('a module that does not compile: the program could not be loaded, no tone',
    noCompile.shown.fault && noCompile.result.fault === 'load' && !noCompile.shown.download &&
    /^The browser could not load the program: CompileError: a CompileError for the test\.$/.test(noCompile.shown.status),
    JSON.stringify({fault: noCompile.result.fault, status: noCompile.shown.status}));

  const memory = await faultLine(context, url, () => {
    WebAssembly.instantiate = () => Promise.reject(new RangeError('WebAssembly.instantiate(): Out of memory'));
  });
  check('short of memory: its line in words, no tone',
    memory.shown.fault && /memory/.test(memory.shown.status) && memory.result.fault === 'memory' &&
    !memory.shown.download && !memory.shown.audio, memory.shown.status);

  const noCopy = await faultLine(context, url, () => {
    URL.createObjectURL = () => { throw new RangeError('Out of memory'); };
  });
  check('short of memory for the copy of the tone: its line in words, no tone',
    noCopy.shown.fault && /could not keep/.test(noCopy.shown.status) && !noCopy.shown.download && !noCopy.shown.audio,
    noCopy.shown.status);

  // Runs that go wrong, made so by a change to the module's imports or to
  // what it exports to the page: none may offer a tone, and each says why.
  const runFaults = [
    ['a run that ends with status 101 and a report', 'status', undefined,
      /The run ended with status 101 after 16,711,724 bytes: tonegen: a report for the test\. No tone is offered/],
    ['a run that ends with status 0 but one block short', 'short', undefined,
      /ended with status 0 after 16,711,596 bytes\. No tone is offered/],
    ['a trap in the run', 'trap', 'run', /stopped on a fault \(RuntimeError: unreachable\).* No tone is offered/],
    ['a stack overflow in the run, not taken for want of memory', 'overflow', 'run',
      /stopped on a fault \(RangeError: Maximum call stack size exceeded\).* No tone is offered/],
    ['a fault in the run that speaks of memory, not taken for want of it', 'bounds', 'run',
      /stopped on a fault \(RuntimeError: memory access out of bounds\).* No tone is offered/],
  ];
  for (const [what, how, fault, said] of runFaults) {
    const {result, shown} = await faultLine(context, url, (how) => {
      const instantiate = WebAssembly.instantiate;
      WebAssembly.instantiate = function (module, imports) {
        const exit = imports.page.exit;
        if (how === 'status') imports.page.exit = () => exit(101);
        if (how === 'trap') imports.page.exit = () => { throw new WebAssembly.RuntimeError('unreachable'); };
        if (how === 'overflow') imports.page.exit = () => { throw new RangeError('Maximum call stack size exceeded'); };
        if (how === 'bounds') imports.page.exit = () => { throw new WebAssembly.RuntimeError('memory access out of bounds'); };
        return instantiate.call(this, module, imports).then((made) => {
          const instance = made.instance || made;
          const e = {...instance.exports};
          if (how === 'short') e.output_length = () => instance.exports.output_length() - 128;
          if (how === 'status') {
            e.report_length = () => {
              const text = 'tonegen: a report for the test\n';
              const memory = new Uint8Array(instance.exports.memory.buffer);
              for (let i = 0; i < text.length; i++) memory[instance.exports.report() + i] = text.charCodeAt(i);
              return text.length;
            };
          }
          return made.instance ? {module: made.module, instance: {exports: e}} : {exports: e};
        });
      };
    }, how);
    check(`${what}: said, no download, no audio`,
      shown.fault && said.test(shown.status) && result.fault === fault && !shown.download && !shown.audio,
      `${shown.status} (fault ${result.fault})`);
  }

  // After the tone is offered: a digest that throws is a failure of the
  // page, which withdraws the offer and revokes the tone's address; one
  // that takes half a second holds the outcome open until it is in; one
  // that the browser does not offer is said in words, which break between
  // words.
  const record = () => {
    if (typeof window !== 'object') return;
    const urls = window.tonegenURLs = {made: [], revoked: []};
    const create = URL.createObjectURL, revoke = URL.revokeObjectURL;
    URL.createObjectURL = (blob) => {
      const url = create(blob);
      if (blob.type === 'audio/wav') urls.made.push(url);
      return url;
    };
    URL.revokeObjectURL = (url) => { urls.revoked.push(url); return revoke(url); };
  };
  const thrown = await faultLine(context, url, (record) => {
    new Function(`(${record})();`)();
    crypto.subtle.digest = () => { throw new Error('a digest that throws for the test'); };
  }, record.toString(), async () => {
    const made = window.tonegenURLs.made[0];
    const fetched = await fetch(made).then(() => 'fetched', () => 'refused');
    return {made: !!made, revoked: window.tonegenURLs.revoked.includes(made), fetched};
  });
  check('a digest that throws after the offer: said, the offer withdrawn and its URL revoked',
    thrown.shown.fault && /^The page failed after the run: Error: a digest that throws for the test\. No tone/.test(thrown.shown.status) &&
    thrown.result.fault === 'page' && !thrown.shown.download && !thrown.shown.audio &&
    thrown.looked.made && thrown.looked.revoked && thrown.looked.fetched === 'refused',
    `${thrown.shown.status} ${JSON.stringify(thrown.looked)}`);

  const late = await faultLine(context, url, () => {
    const digest = crypto.subtle.digest.bind(crypto.subtle);
    crypto.subtle.digest = (...args) => new Promise((resolve) => setTimeout(resolve, 500)).then(() => digest(...args));
  });
  check('a digest half a second late: the outcome done only once it is in',
    late.result.sha256 === expectedSha && late.result.doneMs - late.result.offeredMs >= 450,
    `${late.result.sha256}, done ${Math.round(late.result.doneMs - late.result.offeredMs)} ms after the offer`);

  const unoffered = await faultLine(context, url, () => {
    Object.defineProperty(Crypto.prototype, 'subtle', {get: () => undefined});
  }, undefined, () => {
    const digest = document.getElementById('sha256');
    return {text: digest.textContent, wordBreak: getComputedStyle(digest).wordBreak};
  });
  check('no SubtleCrypto: the digest not computed, said whole words to a line, and the tone offered',
    unoffered.result.status === 0 && unoffered.shown.download && /^not computed: /.test(unoffered.looked.text) &&
    unoffered.looked.wordBreak !== 'break-all', JSON.stringify(unoffered.looked));

  // A Worker that the browser refuses, at once or before its script runs:
  // the page makes the tone itself, and says nothing of it.
  const refusals = [
    ['a Worker refused at once', () => {
      if (typeof window === 'object') window.Worker = function () { throw new DOMException('refused', 'SecurityError'); };
    }],
    ['a Worker whose script fails before it starts', () => {
      if (typeof window !== 'object') throw new Error('refused for the test');
    }],
  ];
  for (const [what, change] of refusals) {
    const {result, shown} = await faultLine(context, url, change);
    check(`${what}: the tone made in the page, and nothing said of it`,
      result.status === 0 && result.where === 'page' && shown.download && shown.audio &&
      shown.said.join('|') === 'Making the tone…|Made the tone.',
      JSON.stringify({status: result.status, where: result.where, said: shown.said, download: shown.download,
                      audio: shown.audio, fault: result.fault, error: result.error}));
  }
  // A Worker that dies during the run, with an error or without a word:
  // a fault in words, never a page that waits for ever.
  const deaths = [
    ['a Worker that dies during the run', 'error', /Worker stopped: .*died for the test.* No tone is offered/],
    ['a Worker that ends without a word', 'silence', /Worker stopped: it gave no answer within 10 s.* No tone is offered/],
  ];
  for (const [what, how, said] of deaths) {
    const {result, shown} = await faultLine(context, url, (how) => {
      if (typeof window === 'object') return;
      const post = self.postMessage.bind(self);
      self.postMessage = (message) => {
        if (!message.made) return post(message);
        if (how === 'error') setTimeout(() => { throw new Error('the Worker died for the test'); });
        else close();
      };
    }, how);
    check(`${what}: said, no download, no audio`,
      result.fault === 'worker' && shown.fault && said.test(shown.status) && !shown.download && !shown.audio,
      shown.status);
  }

  // Chromium turns JavaScript off for the page; Firefox, for a browser of
  // its own.
  const noScriptRun = kind === 'firefox' ? await launch(kind, executable, {noScript: true}) : null;
  const page = await (noScriptRun ? noScriptRun.browser : context).newPage();
  if (!noScriptRun) await page.setJavaScriptEnabled(false);
  await page.goto(url);
  const noScript = await page.evaluate((sliders) => {
    const line = document.getElementById('no-script');
    const status = document.getElementById('status');
    return {text: line ? line.textContent : '', shown: !!line && line.getClientRects().length > 0,
            statusShown: status.getClientRects().length > 0, sliders: new Function(`return (${sliders})();`)()};
  }, sliders.toString()).catch((error) => ({error: String(error)}));
  check('without JavaScript: the noscript line, and nothing else said; the pictures no sliders',
    noScript.shown && /JavaScript, which is off/.test(noScript.text) && !noScript.statusShown &&
    !noScript.sliders.live && !noScript.sliders.hint, JSON.stringify(noScript));
  await page.close();
  await noScriptRun?.close();
}

// From a server that is slow or has lost a file: the first line says that
// the page is loading, and no more, until its scripts have run; a script
// whose load failed is named.
async function theLoading(context, site) {
  const slow = await serve(site, {late: {'page.js': 2500, 'tonegen-wasm.js': 2500}});
  try {
    const page = await context.newPage();
    await watch(page);
    const loading = page.goto(slow.url);
    await sleep(1500);
    const meanwhile = await page.evaluate((sliders) => {
      const line = document.getElementById('status');
      return {text: line.textContent, fault: line.classList.contains('fault'),
              sliders: new Function(`return (${sliders})();`)()};
    }, sliders.toString());
    await loading;
    const result = await outcomeOf(page);
    const said = await page.evaluate(() => window.tonegenSeen.said);
    await page.close();
    check('scripts 2.5 s late: "Loading the page…" meanwhile, then the tone, never a missing file',
      meanwhile.text === 'Loading the page…' && !meanwhile.fault && result.status === 0 &&
      !said.some((line) => /did not load/.test(line)), JSON.stringify({meanwhile, said}));
    check('scripts 2.5 s late: meanwhile, the pictures no sliders and no hint to seek',
      !meanwhile.sliders.live && !meanwhile.sliders.hint, JSON.stringify(meanwhile.sliders));
  } finally {
    slow.close();
  }
  const lost = [
    ['page.js', /^The page's script, page\.js, did not load: it must be in the folder of this page\.$/],
    ['tonegen-wasm.js', /^The program, tonegen-wasm\.js, did not load: it must be in the folder of this page\.$/],
  ];
  for (const [name, said] of lost) {
    const server = await serve(site, {missing: [name]});
    try {
      const page = await context.newPage();
      await page.goto(server.url);
      await until(page, () => document.getElementById('status').classList.contains('fault'));
      const shown = await page.evaluate(() => ({
        status: document.getElementById('status').textContent,
        fault: document.getElementById('status').classList.contains('fault'),
        outcome: window.tonegen ? window.tonegen.fault : null,
      }));
      await page.close();
      check(`without ${name}: its load's failure said`, shown.fault && said.test(shown.status) &&
        shown.outcome === (name === 'page.js' ? null : 'no-module'), JSON.stringify(shown));
    } finally {
      server.close();
    }
  }
  // A server whose policy lets the page run and keep the tone, but not
  // play it from the page's memory: the player's failure said, and the
  // download offered.
  const strict = await serve(site, {headers: {'Content-Security-Policy':
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src blob:; img-src 'self' data:"}});
  try {
    const page = await context.newPage();
    await page.goto(strict.url);
    const result = await outcomeOf(page);
    await until(page, () => window.tonegen.playerError);
    const shown = await page.evaluate(() => ({
      status: document.getElementById('status').textContent,
      download: document.getElementById('download').hasAttribute('href'),
      visible: getComputedStyle(document.getElementById('download')).visibility === 'visible',
    }));
    await page.close();
    check('a policy that keeps the player from the tone: said, and the download offered',
      result.status === 0 && shown.download && shown.visible &&
      shown.status === 'Made the tone, but the player could not load it: the download below holds it.',
      JSON.stringify(shown));
  } finally {
    strict.close();
  }
}

// Reads a PNG (taken at a scale of 1) in the page and tells, for each box
// of it in CSS pixels: how many colours it has, the share of its pixels
// unlike its first one and of those of the accent's colour, and the share
// of the playhead's colour in its middle column and, the more of the two,
// in the columns 8 pixels either side.
async function pixels(page, png, boxes) {
  return page.evaluate(async (base64, boxes) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const picture = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const context = canvas.getContext('2d');
    context.drawImage(picture, 0, 0);
    const data = context.getImageData(0, 0, picture.width, picture.height).data;
    const at = (x, y) => {
      const i = 4 * (Math.min(Math.max(Math.round(y), 0), picture.height - 1) * picture.width +
                     Math.min(Math.max(Math.round(x), 0), picture.width - 1));
      return [data[i], data[i + 1], data[i + 2]];
    };
    const near = (c, r, g, b, by) => Math.abs(c[0] - r) < by && Math.abs(c[1] - g) < by && Math.abs(c[2] - b) < by;
    const playheadish = (c) => near(c, 0xe8, 0x59, 0x1a, 45);
    const column = (x, y0, y1) => {
      let n = 0, hit = 0;
      for (let y = y0 + 2; y < y1 - 2; y++, n++) if (playheadish(at(x, y))) hit++;
      return n ? hit / n : 0;
    };
    const boxed = boxes.map(({x, y, width, height}) => {
      const colours = new Set();
      const first = at(x + 1, y + 1).join();
      let n = 0, differing = 0, accent = 0;
      for (let j = y + 1; j < y + height - 1; j += 2) {
        for (let i = x + 1; i < x + width - 1; i += 2, n++) {
          const colour = at(i, j);
          colours.add(colour.join());
          if (colour.join() !== first) differing++;
          if (near(colour, 0x0b, 0x5c, 0xad, 40)) accent++;
        }
      }
      const mid = x + width / 2;
      return {colours: colours.size, differing: n ? differing / n : 0, accent: n ? accent / n : 0,
              playhead: column(mid, y, y + height),
              beside: Math.max(column(mid - 8, y, y + height), column(mid + 8, y, y + height))};
    });
    return {width: picture.width, height: picture.height, boxed};
  }, fs.readFileSync(png).toString('base64'), boxes);
}

// The boxes of the page's parts in CSS pixels, of the whole page or, with
// `viewport`, of the window.
async function boxesOf(page, selectors, viewport = false) {
  return page.evaluate((selectors, viewport) => selectors.map((selector) => {
    const box = document.querySelector(selector).getBoundingClientRect();
    const dx = viewport ? 0 : window.scrollX, dy = viewport ? 0 : window.scrollY;
    return {x: box.left + dx, y: box.top + dy, width: box.width, height: box.height};
  }), selectors, viewport);
}

async function theScreenshots(page, url) {
  for (const [name, width, height] of [['desktop', 1280, 900], ['phone', 390, 844]]) {
    await page.setViewport({width, height});
    await page.goto(url);
    await outcomeOf(page);
    await page.evaluate(() => document.getElementById('player').pause());
    await sleep(300);
    await theStillness(page, `at ${width} px wide`);
    const png = path.join(shots, `${kind}-${name}.png`);
    await page.screenshot({path: png, fullPage: true});
    // The waveform's canvas, or its picture where the browser refused it
    // (which the pictures' checks fail).
    const drawn = await wavePlot(page);
    const parts = ['main', '#status', '#download', '#sonogram-track img',
      drawn ? '#waveform-track canvas' : '#waveform-track img'];
    const look = await pixels(page, png, await boxesOf(page, parts));
    const [whole, status, download, sonogram, waveform] = look.boxed;
    const scrolls = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
    // Not blank, and showing the made tone: the status line written, the
    // download a button in the accent's colour, both pictures drawn.
    check(`screenshot at ${width} px wide shows the made tone, no sideways scroll: ${png}`,
      look.width >= width - 20 && whole.colours > 50 && whole.differing > 0.05 && !scrolls &&
      status.differing > 0.03 && download.accent > 0.5 && sonogram.colours > 20 && sonogram.differing > 0.3 &&
      waveform.colours > 5 && waveform.differing > 0.05,
      `${look.width}x${look.height}, ${whole.colours} colours, ${(whole.differing * 100).toFixed(0)}% not background; ` +
      `status ${(status.differing * 100).toFixed(0)}% ink, download ${(download.accent * 100).toFixed(0)}% accent, ` +
      `pictures ${sonogram.colours} and ${waveform.colours} colours`);
  }
}

// The page at a desktop's and a phone's width, light and dark, with the
// waveform at the whole tone and at the closest zoom: each screenshot goes
// to SHOTS, and the waveform must be drawn on the scheme's paper, the page
// too. Firefox's WebDriver BiDi cannot emulate a dark scheme: a second
// Firefox starts with its content set dark.
async function theSchemes(context, url) {
  const dark = kind === 'firefox'
    ? await launch(kind, executable, {firefoxPrefs: {'layout.css.prefers-color-scheme.content-override': 0}}) : null;
  try {
    for (const scheme of ['light', 'dark']) {
      for (const [name, width, height] of [['desktop', 1280, 900], ['phone', 390, 844]]) {
        const page = await (scheme === 'dark' && dark ? dark.browser : context).newPage();
        await page.setViewport({width, height});
        if (kind === 'chromium') await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
        await page.goto(url);
        await outcomeOf(page);
        await wavePlot(page);
        await page.evaluate(() => document.getElementById('waveform-track').scrollIntoView({block: 'center'}));
        for (const zoom of ['whole', 'closest']) {
          // The closest zoom at a wrap of the sawtooth, 1.5 s in.
          if (zoom === 'closest') await page.evaluate(() => window.tonegen.wave?.view(66150, 1));
          await sleep(150);
          const look = await page.evaluate(() => {
            const c = window.tonegen.wave?.canvas;
            if (!c) return null;
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            const paper = d.slice(0, 3), colours = new Set();
            let differing = 0;
            for (let i = 0; i < d.length; i += 4) {
              colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
              if (Math.abs(d[i] - paper[0]) + Math.abs(d[i + 1] - paper[1]) + Math.abs(d[i + 2] - paper[2]) > 60) differing++;
            }
            const body = getComputedStyle(document.body).backgroundColor.match(/\d+/g).slice(0, 3).map(Number);
            return {paper: [...paper], body, colours: colours.size, differing: differing / (d.length / 4),
                    span: window.tonegen.wave.view().span, labels: window.tonegen.wave.labels.slice(0, 3),
                    scrolls: document.documentElement.scrollWidth > window.innerWidth};
          });
          const png = path.join(shots, `${kind}-${name}-${scheme}-${zoom}.png`);
          await page.screenshot({path: png});
          const lightness = (c) => c.reduce((a, b) => a + b) / 3;
          check(`screenshot ${png}: the waveform drawn at the ${zoom} tone on ${scheme} paper, no sideways scroll`,
            look && look.colours > 3 && look.differing > 0.005 && !look.scrolls &&
            (zoom === 'whole' ? look.span === 16711680 : look.span < 200) &&
            (scheme === 'dark' ? lightness(look.paper) < 80 && lightness(look.body) < 80
              : lightness(look.paper) > 200 && lightness(look.body) > 200),
            JSON.stringify(look));
        }
        await page.close();
      }
    }
  } finally {
    await dark?.close();
  }
}

// At a 32 px default font on a 320 px wide screen, the Download button
// stays within its card; printed, its word is dark on the paper.
async function theNarrowAndPrinted(context, url) {
  const big = kind === 'firefox'
    ? await launch(kind, executable, {firefoxPrefs: {'font.size.variable.x-western': 32}}) : null;
  const page = await (big ? big.browser : context).newPage();
  try {
    await page.setViewport({width: 320, height: 640});
    if (!big) await (await page.createCDPSession()).send('Page.setFontSizes', {fontSizes: {standard: 32}});
    await page.goto(url);
    await outcomeOf(page);
    const fit = await page.evaluate(() => {
      const card = document.querySelector('.run'), style = getComputedStyle(card);
      const box = card.getBoundingClientRect(), button = document.getElementById('download').getBoundingClientRect();
      return {font: getComputedStyle(document.body).fontSize, button: [Math.round(button.left), Math.round(button.right)],
              room: [Math.round(box.left + parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft)),
                     Math.round(box.right - parseFloat(style.borderRightWidth) - parseFloat(style.paddingRight))]};
    });
    check('at a 32 px font, 320 px wide: the Download button within its card',
      fit.font === '32px' && fit.button[0] >= fit.room[0] && fit.button[1] <= fit.room[1], JSON.stringify(fit));
    if (kind === 'chromium') {
      await page.emulateMediaType('print');
      const printed = await page.evaluate(() => {
        const style = getComputedStyle(document.getElementById('download'));
        return {color: style.color, background: style.backgroundColor};
      });
      const [r, g, b] = printed.color.match(/\d+/g).map(Number);
      check('printed, the Download button\'s word is dark', r + g + b < 200, JSON.stringify(printed));
    }
  } finally {
    await page.close();
    await big?.close();
  }
}

const downloads = fs.mkdtempSync(path.join(os.tmpdir(), `tonegen-downloads-${kind}-`));
fs.mkdirSync(shots, {recursive: true});
const server = await serve(site);
const proxy = await proxyCatcher();
const started = Date.now();
const run = await launch(kind, executable, {proxy: proxy.port});
try {
  const version = await run.browser.version();
  console.log(`${kind}: ${version} (${executable})`);
  const context = await run.browser.createBrowserContext({downloadBehavior: {policy: 'allow', downloadPath: downloads}});
  const places = [
    ['file://', pathToFileURL(site).href + '/', pathToFileURL(path.join(site, 'index.html')).href],
    ['http://127.0.0.1', server.url, server.url],
  ];
  for (const [where, base, url] of places) {
    const requests = [];
    const page = await guardedPage(context, base, requests);
    await page.setViewport({width: 1280, height: 900});
    await watch(page);
    await page.goto(url);
    const result = await theTone(page, where);
    console.log(`${kind}: ${where}: made in ${result.totalMs?.toFixed(1)} ms, the run ${result.runMs?.toFixed(1)} ms`);
    if (result.status === 0) {
      await theAudio(page, where);
      await thePictures(page, where);
      await theDownload(page, downloads, where);
    }
    const unseen = kind === 'firefox' && where === 'file://';
    // What reached the proxy since the last place: every request of the
    // browser for another host, whether the interception saw it or not.
    const proxied = proxy.asked.splice(0);
    const asked = proxied.filter((url) => !browsersOwn.test(url));
    console.log(`${kind}: ${where}: ${requests.length} requests intercepted, and the proxy asked ` +
      `${proxied.length} times, ${proxied.length - asked.length} of them for the browser's own services`);
    requests.push(...asked.map((url) => ({url, inside: false})));
    theRequests(requests, where, unseen);
    if (where === 'file://') {
      await theScreenshots(page, url);
      await theMoments(context, url);
      await theSchemes(context, url);
      await theRunAside(context, url);
      await theNarrowAndPrinted(context, url);
      await theFaults(context, url);
    } else {
      await theLoading(context, site);
    }
    await page.close();
  }
} catch (error) {
  check('the run', false, error.stack || String(error));
} finally {
  await run.close();
  server.close();
  proxy.close();
  fs.rmSync(downloads, {recursive: true, force: true});
}
console.log(`${kind}: ${((Date.now() - started) / 1000).toFixed(1)} s`);
finish();
