// SPDX-License-Identifier: MIT
// The page's waveform in a real browser: waveform-test.mjs BROWSER TONEGEN SHOTS
//
// BROWSER is chromium or firefox; TONEGEN the native program, whose run
// gives the bytes that the waveform must show. The fixture page
// (fixtures/waveform.html) shows the waveform alone, beside the page's
// style sheet and scripts, served from 127.0.0.1. Read from the canvas's
// pixels, each column of the whole tone and of a closer view must reach
// from the least to the greatest of the file's bytes there, and at the
// closest zoom each sample's step must stand at its byte. The wheel, the
// keys, the buttons and (in Chromium) a pinch must zoom, with the time
// axis's labels in the unit that suits the zoom; panning must stop at
// both ends; the time, sample and byte under the pointer must be the
// file's; a drag along the time axis must seek as it goes; the view must
// follow the playhead unless the user just moved it; extremes made in a
// Worker must draw the same; forced colours (in Chromium) must give the
// system's colours; a canvas the browser refuses must leave nothing
// behind; and the fragments #t= must parse as the table says.
// Screenshots at a phone's and a desktop's width, light and dark, whole
// and at the closest zoom, go to SHOTS and must show a drawn waveform on
// the scheme's paper.
//
// Where the browser is missing it exits 3, and says nothing.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {findBrowser, launch, serve} from '../../harness/browsers.mjs';
import {checks} from './checks.mjs';

const [kind, tonegen, shotsArg] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '..', '..');
const shots = path.resolve(shotsArg);
const RATE = 44100;

const executable = findBrowser(kind);
if (!executable) process.exit(3);

// Every run of the browser is bounded: past 90 s the test fails.
const {check, finish} = checks(kind, 90);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const near = (a, b, within) => Math.abs(a - b) <= within;

// The tone from the native program, the one source of the bytes expected.
const run = spawnSync(tonegen, [], {timeout: 30000, maxBuffer: 32 << 20});
if (run.status !== 0 || run.stdout.length !== 16711724) {
  console.log(`FAIL: ${tonegen} gave status ${run.status} and ${run.stdout?.length} bytes`);
  process.exit(1);
}
const tone = run.stdout;
const data = tone.subarray(44);
const TOTAL = data.length;
const DURATION = TOTAL / RATE;

// Samples of three kinds, found in the file: a held level (one byte for
// a tenth of a second at 20 s), a wrap of the sawtooth (its first jump of
// more than half the range after the first second), and the walk at 61 s,
// where the byte moves by a varying step.
const held = 20 * RATE;
check('the file holds its level at 20 s', data.subarray(held - 2205, held + 2205).every((b) => b === data[held]));
let wrap = RATE;
while (Math.abs(data[wrap] - data[wrap - 1]) <= 128) wrap++;
const walk = 61 * RATE;
const steps = new Set([1, 2, 3, 4].map((i) => data[walk + i] - data[walk + i - 1]));
check('the file walks at 61 s', steps.size > 1, [...steps].join(' '));
const chosen = {held, wrap, walk};

// m:ss.ss, to the nearest hundredth: the readout's form.
function clock(seconds) {
  const h = Math.round(seconds * 100), s = Math.floor(h / 100);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}.${String(h % 100).padStart(2, '0')}`;
}

const folder = fs.mkdtempSync(path.join(os.tmpdir(), `tonegen-waveform-${kind}-`));
fs.copyFileSync(path.join(here, 'fixtures', 'waveform.html'), path.join(folder, 'waveform.html'));
for (const file of ['style.css', 'moment.js', 'waveform.js']) fs.copyFileSync(path.join(source, 'web', file), path.join(folder, file));
fs.writeFileSync(path.join(folder, 'tone.wav'), tone);
fs.mkdirSync(shots, {recursive: true});
const server = await serve(folder);
const browser = await launch(kind, executable);
const errors = [];

async function open(query = '', viewport = {width: 1280, height: 900}, within = browser) {
  const page = await within.browser.newPage();
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.setViewport(viewport);
  await page.goto(`${server.url}waveform.html${query}`);
  await page.waitForFunction(() => window.fixture && window.fixture.ready, {timeout: 20000, polling: 50});
  return page;
}
const state = (page) => page.evaluate(() => {
  const r = fixture.wave.canvas.getBoundingClientRect(), p = fixture.wave.plot();
  return {view: fixture.wave.view(), labels: fixture.wave.labels, plot: p,
          // The plot in the page's CSS pixels.
          left: r.left + p.left / p.ratio, top: r.top + p.top / p.ratio,
          width: p.width / p.ratio, height: p.height / p.ratio,
          zoomIn: document.querySelector('[aria-label="Zoom in"]').disabled,
          zoomOut: document.querySelector('[aria-label="Zoom out"]').disabled};
});
const closestSpan = (s) => s.width / 16;
const press = async (page, key, times = 1) => {
  for (let i = 0; i < times; i++) await page.keyboard.press(key);
};
const MINUTES = /^\d:\d\d$/, MILLISECONDS = /^\d:\d\d\.\d{3}$/, SAMPLES = /^\d{1,3}(,\d{3})*$/;

// The rows in the waveform's colour in the canvas's columns `xs`.
const inkRows = (page, xs) => page.evaluate((xs) => {
  const wave = fixture.wave, p = wave.plot();
  const ink = getComputedStyle(wave.canvas).getPropertyValue('--link').trim();
  const want = [1, 3, 5].map((i) => parseInt(ink.slice(i, i + 2), 16));
  const image = wave.canvas.getContext('2d').getImageData(0, p.top, wave.canvas.width, p.height);
  return xs.map((x) => {
    const rows = [];
    for (let y = 0; y < p.height; y++) {
      const at = (y * image.width + x) * 4;
      if (want.every((c, k) => Math.abs(image.data[at + k] - c) <= 48)) rows.push(y);
    }
    return rows;
  });
}, xs);

// The least and greatest byte of the file's samples [from, to).
function extent(from, to) {
  let least = 255, most = 0;
  for (let i = Math.max(0, Math.floor(from)); i < Math.min(TOTAL, Math.ceil(to)); i++) {
    least = Math.min(least, data[i]);
    most = Math.max(most, data[i]);
  }
  return [least, most];
}

// The rows in the waveform's colour in the columns of the samples around
// `n`, at the closest zoom.
async function stepsAround(page, n) {
  await page.evaluate((n) => fixture.wave.view(n - 30, 1), n);
  const {plot: p, view: v} = await state(page);
  const samples = [-3, -2, -1, 0, 1, 2, 3].map((i) => n + i);
  const found = await inkRows(page, samples.map((s) => Math.round(p.left + (s - v.start + 0.5) * p.width / v.span)));
  return samples.map((sample, i) => ({sample, rows: found[i], height: p.height}));
}

// Each column of the view reaches from the least byte to the greatest of
// its samples, give or take the sample at either edge. The playhead, at 0,
// may cover the first two.
async function theColumns(page, what) {
  const {plot: p, view: v} = await state(page);
  const perColumn = v.span / p.width;
  const columns = Array.from({length: p.width - 2}, (_, i) => i + 2);
  const found = await inkRows(page, columns.map((c) => p.left + c));
  const row = (byte) => (255 - byte) * (p.height - 1) / 255;
  const kinds = {'one byte': 0, 'every byte': 0, 'a part of the range': 0};
  const from = (c) => v.start + c * perColumn;
  const wrong = columns.filter((c, i) => {
    const rows = found[i], inner = extent(from(c) + 1, from(c + 1) - 1), outer = extent(from(c) - 1, from(c + 1) + 1);
    kinds[Object.keys(kinds)[inner[0] === inner[1] ? 0 : inner[1] - inner[0] === 255 ? 1 : 2]]++;
    return !rows.length || rows[0] > row(inner[1]) + 0.5 || rows[0] < row(outer[1]) - 0.5 ||
      rows[rows.length - 1] < row(inner[0]) - 0.5 || rows[rows.length - 1] > row(outer[0]) + 0.5 ||
      rows.length !== rows[rows.length - 1] - rows[0] + 1;
  });
  check(`${what}: each of ${columns.length} columns from the least to the greatest byte there`, wrong.length === 0,
    `${JSON.stringify(kinds)}; ${wrong.length} wrong: ` + wrong.slice(0, 4).map((c) => {
      const rows = found[columns.indexOf(c)];
      return `${(from(c) / RATE).toFixed(4)} s: bytes ${extent(from(c), from(c + 1))}, rows ${rows[0]}..${rows[rows.length - 1]}`;
    }).join('; '));
}

async function theSteps() {
  const page = await open('?height=600');
  await theColumns(page, 'whole tone');
  await page.evaluate(() => fixture.wave.view(61 * 44100, 0.5 * 44100));
  await theColumns(page, '0.5 s at 1:01');
  // The closest zoom: each sample's step read as a byte, 255 at the
  // plot's top row and 0 at its bottom row.
  for (const [what, n] of Object.entries(chosen)) {
    const found = await stepsAround(page, n);
    const wrong = found.filter(({sample, rows, height}) => {
      if (!rows.length || rows[rows.length - 1] - rows[0] > 3) return true;
      const mean = rows.reduce((a, b) => a + b, 0) / rows.length;
      return !near(255 - mean * 255 / (height - 1), data[sample], 0.5);
    });
    check(`closest zoom, ${what} at sample ${n}: each step at the file's byte`, wrong.length === 0,
      found.map(({sample, rows}) => `${sample}: byte ${data[sample]}, rows ${rows[0]}..${rows[rows.length - 1]}`).join('; '));
  }
  await page.close();
}

async function theZoom() {
  const page = await open();
  let s = await state(page);
  check('the whole tone first, in minutes and seconds, zoom out off', s.view.start === 0 && s.view.span === TOTAL &&
    s.labels.length >= 4 && s.labels[0] === '0:00' && s.labels.every((l) => MINUTES.test(l)) && s.zoomOut && !s.zoomIn,
    s.labels.join(' '));
  await page.evaluate(() => fixture.wave.canvas.focus());
  await press(page, '+');
  s = await state(page);
  check('+ halves the span', near(s.view.span, TOTAL / 2, 1e-6));
  await press(page, '-');
  s = await state(page);
  check('- doubles it', s.view.span === TOTAL);
  await press(page, '+', 10);
  s = await state(page);
  check('ten + show a 1,024th, in milliseconds', near(s.view.span, TOTAL / 1024, 1e-6) &&
    s.labels.length >= 4 && s.labels.every((l) => MILLISECONDS.test(l)), `${s.view.span} ${s.labels.join(' ')}`);
  await press(page, '+', 10);
  s = await state(page);
  check('ten more stop at 16 pixels a sample, in sample numbers, zoom in off', near(s.view.span, closestSpan(s), 1e-6) &&
    s.labels.length >= 4 && s.labels.every((l) => SAMPLES.test(l)) && s.zoomIn && !s.zoomOut, `${s.view.span} ${s.labels.join(' ')}`);
  await page.click('[aria-label="Zoom out"]');
  s = await state(page);
  check('the zoom-out button doubles the span', near(s.view.span, 2 * closestSpan(s), 1e-6), `${s.view.span}`);
  await page.click('[aria-label="Zoom in"]');
  s = await state(page);
  check('the zoom-in button halves it', near(s.view.span, closestSpan(s), 1e-6), `${s.view.span}`);
  await page.evaluate(() => fixture.wave.canvas.focus());
  await press(page, '0');
  await page.mouse.move(s.left + s.width / 4, s.top + s.height / 2);
  await page.mouse.wheel({deltaY: -200});
  await sleep(100);
  s = await state(page);
  check('the wheel zooms in about the pointer', near(s.view.span, TOTAL / 2, 1) &&
    near(s.view.start + s.view.span / 4, TOTAL / 4, TOTAL / s.width), JSON.stringify(s.view));
  await page.mouse.wheel({deltaY: 200});
  await sleep(100);
  s = await state(page);
  check('and out', s.view.span === TOTAL, JSON.stringify(s.view));
  // A pinch: two touches drawn apart to twice their distance, which only
  // Chromium's protocol can send. The touches move one at a time, so the
  // middle may wander by a few pixels.
  if (kind === 'chromium') {
    const cdp = await page.createCDPSession();
    const y = s.top + s.height / 2, mid = s.left + s.width / 2;
    const touch = (type, apart) => cdp.send('Input.dispatchTouchEvent', {type,
      touchPoints: apart ? [{x: mid - apart / 2, y, id: 1}, {x: mid + apart / 2, y, id: 2}] : []});
    await touch('touchStart', 200);
    for (const apart of [250, 300, 350, 400]) await touch('touchMove', apart);
    await touch('touchEnd', 0);
    s = await state(page);
    check('a pinch to twice apart halves the span about its middle', near(s.view.span, TOTAL / 2, 1) &&
      near(s.view.start + s.view.span / 2, TOTAL / 2, TOTAL / s.width * 8), JSON.stringify(s.view));
  }
  await page.close();
}

async function thePanning() {
  const page = await open();
  await page.evaluate(() => fixture.wave.canvas.focus());
  await press(page, '+', 3);
  let s = await state(page);
  const span = s.view.span;
  await press(page, 'ArrowLeft');
  s = await state(page);
  check('an eighth, the left arrow stops at the start', s.view.start === 0 && s.view.span === span, JSON.stringify(s.view));
  await press(page, 'ArrowRight', 60);
  s = await state(page);
  check('the right arrow stops at the end', s.view.start === TOTAL - span, JSON.stringify(s.view));
  const y = s.top + s.height / 2;
  await page.mouse.move(s.left + 100, y);
  await page.mouse.down();
  await page.mouse.move(s.left + 300, y, {steps: 4});
  s = await state(page);
  check('a drag to the right goes back by as much', near(s.view.start, TOTAL - span - 200 / s.width * span, span / s.width),
    JSON.stringify(s.view));
  await page.mouse.move(10, y, {steps: 4});
  await page.mouse.up();
  s = await state(page);
  check('a drag to the left stops at the end', s.view.start === TOTAL - span, JSON.stringify(s.view));
  // Each drag across the viewport moves the view by more than its span.
  for (let i = 0; i < 10; i++) {
    await page.mouse.move(s.left + 5, y);
    await page.mouse.down();
    await page.mouse.move(s.left + s.width + 5, y, {steps: 2});
    await page.mouse.up();
  }
  s = await state(page);
  check('a drag to the right stops at the start', s.view.start === 0, JSON.stringify(s.view));
  const seeks = await page.evaluate(() => fixture.player.seeks.length);
  check('a drag pans and does not seek', seeks === 0, `${seeks} seeks`);
  await page.close();
}

async function thePointer() {
  const page = await open();
  let s = await state(page);
  const readout = () => page.evaluate(() => ({at: fixture.pointer, text: document.getElementById('readout').textContent}));
  for (const f of [0.1, 0.5, 0.9]) {
    await page.mouse.move(s.left + f * s.width, s.top + s.height / 2);
    const {at, text} = await readout();
    const t = f * DURATION;
    check(`whole tone, pointer at ${f} of the plot: time, sample and byte`, at && near(at.time, t, DURATION / s.width) &&
      at.sample === Math.floor(at.time * RATE + 1e-6) && at.byte === data[at.sample] &&
      text === `${clock(at.time)}, sample ${at.sample}, byte ${data[at.sample]}`, `${JSON.stringify(at)} "${text}", ${t} s`);
  }
  for (const [what, n] of Object.entries(chosen)) {
    await page.evaluate((n) => fixture.wave.view(n - 30, 1), n);
    s = await state(page);
    await page.mouse.move(s.left + (n - s.view.start + 0.5) * s.width / s.view.span, s.top + s.height / 2);
    const {at, text} = await readout();
    check(`closest zoom, pointer on the ${what} sample ${n}`, at && at.sample === n && at.byte === data[n] &&
      at.time >= n / RATE && at.time < (n + 1) / RATE && text === `${clock(n / RATE)}, sample ${n}, byte ${data[n]}`,
      `${JSON.stringify(at)} "${text}"`);
  }
  await page.mouse.move(s.left + s.width / 2, s.top + s.height + 200);
  const {at} = await readout();
  check('the pointer gone, no readout', at === null, JSON.stringify(at));
  await page.close();
}

async function theScrub() {
  const page = await open();
  const s = await state(page);
  const axis = s.top + s.height + 10;
  await page.mouse.move(s.left + 0.2 * s.width, axis);
  await page.mouse.down();
  await page.mouse.move(s.left + 0.6 * s.width, axis, {steps: 6});
  await page.mouse.up();
  const seeks = await page.evaluate(() => fixture.player.seeks);
  const rising = seeks.every((t, i) => i === 0 || t > seeks[i - 1]);
  check('a drag along the time axis seeks as it moves and ends under the pointer', seeks.length >= 5 && rising &&
    near(seeks[0], 0.2 * DURATION, DURATION / s.width) && near(seeks[seeks.length - 1], 0.6 * DURATION, DURATION / s.width),
    seeks.map((t) => t.toFixed(2)).join(' '));
  const view = await page.evaluate(() => fixture.wave.view());
  check('and leaves the view', view.start === 0 && view.span === TOTAL);
  await page.mouse.click(s.left + 0.75 * s.width, s.top + s.height / 2);
  const last = await page.evaluate(() => fixture.player.time);
  check('a click on the plot seeks there', near(last, 0.75 * DURATION, DURATION / s.width), `${last}`);
  await page.close();
}

async function theFollowing() {
  const page = await open();
  await page.evaluate(() => {
    fixture.wave.view(0, fixture.wave.view().span / 64);
    Object.assign(fixture.player, {time: 100, playing: true});
    fixture.wave.update();
  });
  await sleep(300);
  let v = await page.evaluate(() => fixture.wave.view());
  check('playing, the view goes to the playhead it lost', v.start <= 100 * RATE && 100 * RATE < v.start + v.span, JSON.stringify(v));
  await page.evaluate(() => fixture.wave.canvas.focus());
  await press(page, 'ArrowRight', 12);
  await page.evaluate(() => { fixture.player.time = 200; });
  await sleep(300);
  v = await page.evaluate(() => fixture.wave.view());
  check('but not just after the user moved it', !(v.start <= 200 * RATE && 200 * RATE < v.start + v.span), JSON.stringify(v));
  await page.evaluate(() => { fixture.player.playing = false; });
  await page.close();
}

// The extremes made in a Worker, as the page may make them, and handed to
// a second waveform, which draws as the first does.
async function theWorker() {
  const page = await open();
  const seen = await page.evaluate(async () => {
    const code = `importScripts(${JSON.stringify(new URL('waveform.js', location).href)});
      onmessage = (m) => postMessage(TonegenWaveform.extremes(TonegenWaveform.samplesOf(new Uint8Array(m.data))));`;
    const worker = new Worker(URL.createObjectURL(new Blob([code], {type: 'text/javascript'})));
    const made = new Promise((resolve, reject) => {
      worker.onmessage = (m) => resolve(m.data);
      worker.onerror = (e) => reject(new Error(`the Worker failed: ${e.message}`));
      setTimeout(() => reject(new Error('the Worker gave nothing in 10 s')), 10000);
    });
    const bytes = await (await fetch('tone.wav')).arrayBuffer();
    worker.postMessage(bytes, [bytes]);
    let levels;
    try {
      levels = await made;
    } catch (error) {
      return {error: String(error)};
    }
    const box = document.createElement('div');
    box.className = 'waveform';
    document.querySelector('main').append(box);
    const first = fixture.wave, again = TonegenWaveform.create(box, {
      bytes: new Uint8Array(await (await fetch('tone.wav')).arrayBuffer()), rate: 44100, levels,
      seek() {}, time: () => 0, playing: () => false});
    const pixels = (wave) => Array.from(wave.canvas.getContext('2d').getImageData(0, 0, wave.canvas.width, wave.canvas.height).data);
    const views = [[0, Infinity], [61 * 44100, 0.5 * 44100]];
    return {levels: levels.length, sizes: [first.canvas.width, again.canvas.width], same: views.every(([start, span]) => {
      first.view(start, span);
      again.view(start, span);
      const a = pixels(first), b = pixels(again);
      return a.length === b.length && a.every((v, i) => v === b[i]);
    })};
  });
  check('extremes made in a Worker draw the same waveform', seen.levels > 10 && seen.same, JSON.stringify(seen));
  await page.close();
}

async function theRefusals() {
  for (const how of ['context', 'size']) {
    const page = await open(`?refuse=${how}`);
    const seen = await page.evaluate(() => ({made: fixture.made, error: fixture.error, left: document.getElementById('wave').children.length}));
    check(`a canvas refused (${how}): no waveform, nothing left, no fault`, seen.made === false && !seen.error && seen.left === 0,
      JSON.stringify(seen));
    await page.close();
  }
}

async function theMoments() {
  const page = await open();
  const parsed = [
    ['#t=95', 95], ['#t=1:35', 95], ['#t=1:35.5', 95.5], ['#t=95.25', 95.25], ['#t=0:01:35', 95],
    ['#t=npt:95', 95], ['#t=95,100', 95], ['#x=1&t=95', 95], ['#t=%39%35', 95], ['#t=0', 0],
    ['#t=9999', DURATION], ['#t=6:19', DURATION],
    ['#t=abc', null], ['#t=', null], ['#t=-5', null], ['#t=1:75', null], ['#t=1e3', null], ['#t=Infinity', null],
    ['#t=%E0%A4%A', null], ['#time=95', null], ['', null], ['#', null],
  ];
  const formats = [[0, '0:00.00'], [95, '1:35.00'], [61.5, '1:01.50'], [59.994, '0:59.99'], [59.996, '1:00.00'], [DURATION, '6:18.95']];
  const links = [['http://127.0.0.1/index.html', 95, 'http://127.0.0.1/index.html#t=95'],
                 ['file:///site/index.html#t=3', 95.25, 'file:///site/index.html#t=95.25'],
                 ['file:///site/index.html', 95.496, 'file:///site/index.html#t=95.5']];
  const got = await page.evaluate((parsed, formats, links, duration) => ({
    parsed: parsed.map(([f]) => TonegenMoment.parse(f, duration)),
    formats: formats.map(([t]) => TonegenMoment.format(t)),
    links: links.map(([a, t]) => TonegenMoment.link(a, t)),
    back: links.map(([a, t]) => TonegenMoment.parse(new URL(TonegenMoment.link(a, t)).hash, duration)),
  }), parsed, formats, links, DURATION);
  const wrong = parsed.filter(([f, want], i) => got.parsed[i] !== want).map(([f], i) => f);
  check('the fragments parse as the table says', wrong.length === 0,
    parsed.map(([f, want], i) => got.parsed[i] === want ? '' : `${f}: ${got.parsed[i]} not ${want}`).filter(Boolean).join('; '));
  check('m:ss.ss', formats.every(([, want], i) => got.formats[i] === want), got.formats.join(' '));
  check('links to a moment, and back', links.every(([, t, want], i) => got.links[i] === want &&
    got.back[i] === Math.round(t * 100) / 100), `${got.links.join(' ')} ${got.back.join(' ')}`);
  await page.close();
}

// Firefox's WebDriver BiDi cannot emulate a dark scheme: a second Firefox
// starts with its content set dark.
async function theScreenshots() {
  const dark = kind === 'firefox'
    ? await launch(kind, executable, {firefoxPrefs: {'layout.css.prefers-color-scheme.content-override': 0}}) : browser;
  try {
    for (const scheme of ['light', 'dark']) {
      for (const [name, width, height] of [['desktop', 1280, 900], ['phone', 390, 844]]) {
        const page = await open('', {width, height}, scheme === 'dark' ? dark : browser);
        if (kind === 'chromium') await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
        await sleep(200);
        for (const zoom of ['whole', 'closest']) {
          if (zoom === 'closest') await page.evaluate((n) => fixture.wave.view(n - 10, 1), wrap);
          const look = await page.evaluate(() => {
            const c = fixture.wave.canvas, d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            const paper = d.slice(0, 3), colours = new Set();
            let differing = 0;
            for (let i = 0; i < d.length; i += 4) {
              colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
              if (Math.abs(d[i] - paper[0]) + Math.abs(d[i + 1] - paper[1]) + Math.abs(d[i + 2] - paper[2]) > 60) differing++;
            }
            return {paper: [...paper], colours: colours.size, differing: differing / (d.length / 4),
                    scrolls: document.documentElement.scrollWidth > window.innerWidth};
          });
          const png = path.join(shots, `waveform-${kind}-${name}-${scheme}-${zoom}.png`);
          await page.screenshot({path: png});
          const light = look.paper.reduce((a, b) => a + b) / 3;
          check(`screenshot ${png}: drawn, ${scheme}, no sideways scroll`, look.colours > 3 && look.differing > 0.005 &&
            !look.scrolls && (scheme === 'dark' ? light < 80 : light > 200),
            `paper ${look.paper}, ${look.colours} colours, ${(look.differing * 100).toFixed(1)}% drawn`);
        }
        await page.close();
      }
    }
  } finally {
    if (dark !== browser) await dark.close();
  }
}

// Forced colours, which only Chromium's protocol emulates: the waveform
// turns to the system's colours when they come on.
async function theForcedColours() {
  if (kind !== 'chromium') return;
  const page = await open();
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setEmulatedMedia', {features: [{name: 'forced-colors', value: 'active'}]});
  await sleep(200);
  const seen = await page.evaluate(() => {
    const probe = document.createElement('span');
    document.body.append(probe);
    const system = (name) => {
      probe.style.color = name;
      return getComputedStyle(probe).color.match(/\d+/g).slice(0, 3).map(Number).join(',');
    };
    const c = fixture.wave.canvas, p = fixture.wave.plot(), d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const at = (x, y) => Array.from(d.slice((y * c.width + x) * 4, (y * c.width + x) * 4 + 3)).join(',');
    const drawn = new Set();
    for (let x = p.left; x < p.left + p.width; x++) drawn.add(at(x, p.top + (p.height >> 1)));
    return {forced: matchMedia('(forced-colors: active)').matches, paper: at(1, 1), drawn: [...drawn],
            canvas: system('Canvas'), text: system('CanvasText')};
  });
  check('forced colours: the paper Canvas, the waveform CanvasText', seen.forced && seen.paper === seen.canvas &&
    seen.drawn.includes(seen.text), JSON.stringify(seen).slice(0, 300));
  await page.close();
}

try {
  await theSteps();
  await theForcedColours();
  await theZoom();
  await thePanning();
  await thePointer();
  await theScrub();
  await theFollowing();
  await theWorker();
  await theRefusals();
  await theMoments();
  await theScreenshots();
  check('no fault in the page', errors.length === 0, errors.join('; '));
} catch (error) {
  check('the test ran to its end', false, error.stack || String(error));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(folder, {recursive: true, force: true});
}
finish();
