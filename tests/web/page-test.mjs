// SPDX-License-Identifier: MIT
// The page in a real browser: page-test.mjs BROWSER SITE SHA256_FILE SHOTS
//
// BROWSER is chromium or firefox. The page from SITE, opened from file://
// and from a server on 127.0.0.1, must make the whole tone with status 0
// and the SHA-256 that SHA256_FILE holds; the browser's own WAVE reader
// must read its length, and play it; the download link, followed from the
// keyboard, must give the same bytes as tone.wav; the playhead must follow
// the playback, and a click or a key on a picture seek it; and no request
// may leave the page's folder or host. Without WebAssembly, without
// JavaScript, short of memory and after a failed run, the page must say so
// and offer no tone. Screenshots at a desktop's and a phone's width go to
// the folder SHOTS and must not be blank.
//
// Where the browser is missing it exits 77, which ctest takes as a skip;
// under TONEGEN_REQUIRE_TOOLS=1 that is a failure.
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {findBrowser, launch, outcomeOf, proxyCatcher, serve} from './browsers.mjs';

const [kind, siteArg, shaFile, shotsArg] = process.argv.slice(2);
const site = path.resolve(siteArg);
const shots = path.resolve(shotsArg);
const FILE_LENGTH = 16711724;
const DURATION = 16711680 / 44100;
const expectedSha = fs.readFileSync(shaFile, 'utf8').split('\n')
  .find((line) => /^[0-9a-f]{64} /.test(line)).slice(0, 64);

const executable = findBrowser(kind);
if (!executable) {
  console.log(`needs ${kind} (tests/run-all installs it)`);
  if (process.env.TONEGEN_REQUIRE_TOOLS === '1') {
    console.log('TONEGEN_REQUIRE_TOOLS=1: a missing tool is a failure');
    process.exit(1);
  }
  process.exit(77);
}

// Every run of the browser is bounded: past a minute the test fails.
const deadline = setTimeout(() => {
  console.log(`FAIL: ${kind} took more than 90 s`);
  process.exit(1);
}, 90000);
deadline.unref();

let failures = 0, passes = 0;
function check(what, ok, detail = '') {
  if (ok) passes++; else failures++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${kind}: ${what}${detail ? ` (${detail})` : ''}`);
}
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

// The status line's texts from the first the page's script gave it on.
async function recordSayings(page) {
  await page.evaluateOnNewDocument(() => {
    window.tonegenSaid = [];
    document.addEventListener('DOMContentLoaded', () => {
      const line = document.getElementById('status');
      window.tonegenSaid.push(line.textContent);
      new MutationObserver(() => window.tonegenSaid.push(line.textContent))
        .observe(line, {childList: true, characterData: true, subtree: true});
    });
  });
}

async function theTone(page, where) {
  const result = await outcomeOf(page);
  const said = await page.evaluate(() => window.tonegenSaid);
  check(`${where}: "Making the tone…" while it works, then what it made`,
    said[0] === 'Making the tone…' && /^Made the tone: 16,711,724 bytes/.test(said[said.length - 1]),
    JSON.stringify(said));
  check(`${where}: status 0`, result.status === 0, `status ${result.status} ${result.fault || ''} ${result.error || ''}`);
  check(`${where}: ${FILE_LENGTH} bytes`, result.length === FILE_LENGTH, `${result.length}`);
  check(`${where}: SHA-256 by SubtleCrypto`, result.sha256 === expectedSha, result.sha256);
  const shown = await page.evaluate(() => ({
    status: document.getElementById('status').textContent,
    size: document.getElementById('size').textContent,
    sha: document.getElementById('sha256').textContent,
    time: document.getElementById('time').textContent,
    factsShown: !document.getElementById('facts').hidden,
  }));
  check(`${where}: size, digest and time shown`,
    shown.factsShown && shown.size === '16,711,724 bytes' && shown.sha === expectedSha &&
    /^\d+ ms$/.test(shown.time), JSON.stringify(shown));
  return result;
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
    await new Promise((resolve) => setTimeout(resolve, 700));
    const after = player.currentTime;
    player.pause();
    return {before, after};
  });
  check(`${where}: currentTime advances after play()`,
    !played.error && played.after - played.before > 0.2, JSON.stringify(played));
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

async function thePictures(page, where) {
  const player = (expr) => page.evaluate(expr);
  await page.evaluate(() => {
    const p = document.getElementById('player');
    return new Promise((resolve) => {
      p.addEventListener('seeked', resolve, {once: true});
      p.currentTime = 100;
    });
  });
  await sleep(100);
  for (const id of ['sonogram-track', 'waveform-track']) {
    const at = await playheadAt(page, id);
    check(`${where}: the ${id.split('-')[0]}'s playhead at currentTime 100 s`,
      Math.abs(at.x - plotX(100, at.width)) <= 2, `${at.x.toFixed(1)} px, wanted ${plotX(100, at.width).toFixed(1)}`);
  }
  // A click on the spectrogram at 250 s.
  const box = await playheadAt(page, 'sonogram-track');
  await page.evaluate(() => document.getElementById('sonogram-track').scrollIntoView({block: 'center'}));
  const seen = await playheadAt(page, 'sonogram-track');
  await page.mouse.click(seen.left + plotX(250, box.width), seen.top + seen.height / 2);
  await until(page, () => Math.abs(document.getElementById('player').currentTime - 250) < 1, null, 3000);
  const clicked = await player(() => document.getElementById('player').currentTime);
  check(`${where}: a click on the spectrogram seeks there`, Math.abs(clicked - 250) < 1, `${clicked}`);
  const after = await playheadAt(page, 'sonogram-track');
  check(`${where}: the playhead moves with the seek`, Math.abs(after.x - plotX(clicked, after.width)) <= 2,
    `${after.x.toFixed(1)} px`);
  // By keyboard: Home, then three steps right.
  await page.focus('#waveform-track');
  await page.keyboard.press('Home');
  for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowRight');
  await until(page, () => Math.abs(document.getElementById('player').currentTime - 15) < 0.5, null, 3000);
  const keyed = await player(() => document.getElementById('player').currentTime);
  check(`${where}: Home and three arrow keys on the waveform seek to 15 s`, Math.abs(keyed - 15) < 0.5, `${keyed}`);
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

// Firefox's WebDriver BiDi shows a page from a file: URL its requests for
// other hosts but not for its own files. There the proxy that Firefox
// sends every other host's requests to must also have been asked for
// nothing but Firefox's own services (its remote settings, which it asks
// for whatever the page), and the page's own files go unseen.
const browsersOwn = /^https?:\/\/[^/]*\.(mozilla\.com|mozilla\.net|mozilla\.org|firefox\.com)(:\d+)?\//;
function theRequests(requests, where, unseen = false) {
  const outside = requests.filter((r) => !r.inside).map((r) => r.url.slice(0, 100));
  const seen = new Set(requests.map((r) => path.basename(new URL(r.url).pathname)));
  const wanted = ['style.css', 'tonegen-wasm.js', 'page.js', 'sonogram.png', 'waveform.png'];
  check(`${where}: every request intercepted, none outside the page's own`,
    outside.length === 0 && (unseen || wanted.every((name) => seen.has(name))),
    `${requests.length} requests; outside: ${outside.join(' ') || 'none'}`);
}

// The page with a change made before its script runs: the line it shows.
async function faultLine(context, url, before, arg) {
  const page = await context.newPage();
  if (before) await page.evaluateOnNewDocument(before, arg);
  await page.goto(url);
  const result = await outcomeOf(page);
  const shown = await page.evaluate(() => ({
    status: document.getElementById('status').textContent,
    fault: document.getElementById('status').classList.contains('fault'),
    download: !!document.getElementById('download'),
    audio: !!document.getElementById('player').getAttribute('src'),
  }));
  await page.close();
  return {result, shown};
}

async function theFaults(context, url) {
  const noWasm = await faultLine(context, url, () => { delete globalThis.WebAssembly; });
  check('without WebAssembly: its line in words, no tone',
    noWasm.shown.fault && /no WebAssembly/.test(noWasm.shown.status) && !noWasm.shown.download,
    noWasm.shown.status);

  const memory = await faultLine(context, url, () => {
    WebAssembly.instantiate = () => Promise.reject(new RangeError('WebAssembly.instantiate(): Out of memory'));
  });
  check('short of memory: its line in words, no tone',
    memory.shown.fault && /memory/.test(memory.shown.status) && !memory.shown.download && !memory.shown.audio,
    memory.shown.status);

  const noCopy = await faultLine(context, url, () => {
    URL.createObjectURL = () => { throw new RangeError('Out of memory'); };
  });
  check('short of memory for the copy of the tone: its line in words, no tone',
    noCopy.shown.fault && /could not keep/.test(noCopy.shown.status) && !noCopy.shown.download && !noCopy.shown.audio,
    noCopy.shown.status);

  // The module's exit hands the page another status than the run's.
  const failed = await faultLine(context, url, () => {
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = function (module, imports) {
      const exit = imports.page.exit;
      imports.page.exit = () => exit(101);
      return instantiate.call(this, module, imports);
    };
  });
  check('a run that ends with status 101: the status shown, no download, no audio',
    failed.shown.fault && /status 101/.test(failed.shown.status) && /No tone is offered/.test(failed.shown.status) &&
    !failed.shown.download && !failed.shown.audio, failed.shown.status);

  // Chromium turns JavaScript off for the page; Firefox, for a browser of
  // its own.
  const noScriptRun = kind === 'firefox' ? await launch(kind, executable, {noScript: true}) : null;
  const page = await (noScriptRun ? noScriptRun.browser : context).newPage();
  if (!noScriptRun) await page.setJavaScriptEnabled(false);
  await page.goto(url);
  const noScript = await page.evaluate(() => {
    const line = document.getElementById('no-script');
    const status = document.getElementById('status');
    return {text: line ? line.textContent : '', shown: !!line && line.getClientRects().length > 0,
            statusShown: status.getClientRects().length > 0};
  }).catch((error) => ({error: String(error)}));
  check('without JavaScript: the noscript line, and nothing else said',
    noScript.shown && /JavaScript, which is off/.test(noScript.text) && !noScript.statusShown, JSON.stringify(noScript));
  await page.close();
  await noScriptRun?.close();
}

// Not blank: many colours, and most rows not all the background's.
async function notBlank(page, png) {
  const base64 = fs.readFileSync(png).toString('base64');
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const picture = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const context = canvas.getContext('2d');
    context.drawImage(picture, 0, 0);
    const data = context.getImageData(0, 0, picture.width, picture.height).data;
    const colours = new Set();
    let differing = 0;
    for (let i = 0; i < data.length; i += 4 * 7) {
      const colour = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
      colours.add(colour);
      if (colour !== ((data[0] << 16) | (data[1] << 8) | data[2])) differing++;
    }
    return {width: picture.width, height: picture.height, colours: colours.size,
            differing: differing / (data.length / 28)};
  }, base64);
}

async function theScreenshots(page, url) {
  fs.mkdirSync(shots, {recursive: true});
  for (const [name, width, height] of [['desktop', 1280, 900], ['phone', 390, 844]]) {
    await page.setViewport({width, height});
    await page.goto(url);
    await outcomeOf(page);
    await page.evaluate(() => document.getElementById('player').pause());
    await sleep(300);
    const png = path.join(shots, `${kind}-${name}.png`);
    await page.screenshot({path: png, fullPage: true});
    const look = await notBlank(page, png);
    const scrolls = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
    check(`screenshot at ${width} px wide not blank, no sideways scroll: ${png}`,
      look.width >= width - 20 && look.colours > 50 && look.differing > 0.05 && !scrolls,
      `${look.width}x${look.height}, ${look.colours} colours, ${(look.differing * 100).toFixed(0)}% not background`);
  }
}

const downloads = fs.mkdtempSync(path.join(os.tmpdir(), `tonegen-downloads-${kind}-`));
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
    await recordSayings(page);
    await page.goto(url);
    const result = await theTone(page, where);
    console.log(`${kind}: ${where}: made in ${result.totalMs?.toFixed(1)} ms, the run ${result.runMs?.toFixed(1)} ms`);
    if (result.status === 0) {
      await theAudio(page, where);
      await thePictures(page, where);
      await theDownload(page, downloads, where);
    }
    const unseen = kind === 'firefox' && where === 'file://';
    if (unseen) {
      const asked = proxy.asked.filter((url) => !browsersOwn.test(url));
      console.log(`${kind}: ${where}: ${requests.length} requests intercepted, and the proxy asked ` +
        `${proxy.asked.length} times, ${proxy.asked.length - asked.length} of them for Firefox's own services`);
      requests.push(...asked.map((url) => ({url, inside: false})));
    }
    theRequests(requests, where, unseen);
    if (where === 'file://') {
      await theScreenshots(page, url);
      await theFaults(context, url);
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
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
