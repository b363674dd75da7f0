// SPDX-License-Identifier: MIT
// The waveform's time to draw a view: page-draw.mjs [TONEGEN] [BATCHES]
//
// Shows the waveform of the bytes that TONEGEN (build/tonegen unless
// named) writes on its fixture page (tests/web/fixtures/waveform.html),
// served from 127.0.0.1, in headless Chromium and Firefox, at a desktop's
// width at pixel ratios 1 and 2, and prints one line a browser and ratio:
// the time to make the extremes and the first view, then the median and
// the most of the time to draw the whole tone, a view of 0.3 s and one at
// the closest zoom. A draw is timed with performance.now() from the view's change to
// a pixel read back, which waits for the drawing to be done; Firefox's
// clock counts whole milliseconds, so each figure is a batch of 10 draws
// divided by 10, and the median is over BATCHES (15) batches. Needs the
// npm packages of harness/ (npm ci --prefix harness). Every browser
// run is bounded by a timeout.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {findBrowser, launch, serve} from '../harness/browsers.mjs';

const [tonegenArg, batchesArg] = process.argv.slice(2);
const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const tonegen = path.resolve(tonegenArg || path.join(source, 'build', 'tonegen'));
const batches = Number(batchesArg || 15);
const deadline = setTimeout(() => { console.log('page-draw: past 4 minutes'); process.exit(1); }, 240000);
deadline.unref();

const run = spawnSync(tonegen, [], {timeout: 30000, maxBuffer: 32 << 20});
if (run.status !== 0 || run.stdout.length !== 16711724) {
  console.log(`page-draw: ${tonegen} gave status ${run.status}`);
  process.exit(1);
}
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tonegen-page-draw-'));
fs.copyFileSync(path.join(source, 'tests', 'web', 'fixtures', 'waveform.html'), path.join(folder, 'waveform.html'));
for (const file of ['style.css', 'moment.js', 'waveform.js']) fs.copyFileSync(path.join(source, 'web', file), path.join(folder, file));
fs.writeFileSync(path.join(folder, 'tone.wav'), run.stdout);
const server = await serve(folder);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(2).padStart(6)} ms`;
try {
  for (const kind of ['chromium', 'firefox']) {
    const executable = findBrowser(kind);
    if (!executable) {
      console.log(`${kind.padEnd(9)} not found`);
      continue;
    }
    const browser = await launch(kind, executable);
    try {
      for (const ratio of [1, 2]) {
        const page = await browser.browser.newPage();
        await page.setViewport({width: 1280, height: 900, deviceScaleFactor: ratio});
        await page.goto(`${server.url}waveform.html`);
        await page.waitForFunction(() => window.fixture && window.fixture.ready, {timeout: 20000, polling: 50});
        const times = await page.evaluate((batches) => {
          const wave = fixture.wave, c = wave.canvas.getContext('2d'), total = wave.view().span;
          // Views across the tone, so that no two draws in a row are alike.
          const time = (view) => {
            const out = [];
            for (let b = 0; b < batches; b++) {
              const begun = performance.now();
              for (let i = 0; i < 10; i++) {
                view(b * 10 + i);
                c.getImageData(0, 0, 1, 1);
              }
              out.push((performance.now() - begun) / 10);
            }
            return out;
          };
          return {
            made: fixture.createMs,
            canvas: wave.canvas.width + 'x' + wave.canvas.height,
            whole: time((i) => wave.view(i % 2, total)),
            tenths: time((i) => wave.view((i * 104729) % total, 0.3 * 44100)),
            closest: time((i) => wave.view((i * 104729) % total, 1)),
          };
        }, batches);
        await page.close();
        console.log(`${kind.padEnd(9)} ratio ${ratio}, canvas ${times.canvas}: extremes and first view ${ms(times.made)};` +
          ` whole tone ${ms(median(times.whole))} median, ${ms(Math.max(...times.whole))} most;` +
          ` 0.3 s ${ms(median(times.tenths))} median, ${ms(Math.max(...times.tenths))} most;` +
          ` closest zoom ${ms(median(times.closest))} median, ${ms(Math.max(...times.closest))} most (${batches} batches of 10)`);
      }
    } finally {
      await browser.close();
    }
  }
} finally {
  server.close();
  fs.rmSync(folder, {recursive: true, force: true});
}
process.exit(0);
